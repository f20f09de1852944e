# The protocol plug-in Caddow against quote-server on 127.0.0.1 over a sample database that
# sample-gen writes (run as a program, so the test links only libTessel.so and libCaddow.so).
if(VELMORA_WITH_QT AND TARGET Caddow AND TARGET CaddowRecorder AND TARGET quote-server AND TARGET sample-gen
   AND TARGET quoteserverprocess AND TARGET testsupportpeers)
  velmora_add_gtest(test_e2e_caddow
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/caddow/caddowE2ETest.cpp
    LIBS Caddow Tessel quoteserverprocess testsupportpeers)
  target_include_directories(test_e2e_caddow PRIVATE ${CMAKE_SOURCE_DIR}/tests/protocol/second
                             ${CMAKE_SOURCE_DIR}/tests/protocol/second/recorder)
  target_compile_definitions(test_e2e_caddow PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>")
  set_target_properties(test_e2e_caddow PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_dependencies(test_e2e_caddow quote-server sample-gen CaddowRecorder)
endif()
