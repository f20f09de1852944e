# The news lists end to end: quote-server over a sample database with rows of its own, the data
# module logging in with the real protocol libraries, libFerrul.so loaded by name, and a list
# window showing the server's rows; a picture under tests/artifacts/ferrul/.
if(VELMORA_WITH_QT AND TARGET Ferrul AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_ferrul
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ferrul/ferrulE2ETest.cpp
    LIBS Ferrul Tessel quoteserverprocess testsupportqt SQLite::SQLite3 Qt6::Network)
  target_include_directories(test_e2e_ferrul PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_ferrul PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>")
  set_target_properties(test_e2e_ferrul PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_custom_target(test_e2e_ferrul_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            $<TARGET_FILE:Ferrul> ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow Ferrul VERBATIM)
  add_dependencies(test_e2e_ferrul quote-server sample-gen test_e2e_ferrul_plugins)
endif()
