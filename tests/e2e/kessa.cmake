# The statistics menu end to end: quote-server over a sample database, the data module logging
# in with the real protocol libraries, libKessa.so loaded by name, and a query window, the
# two-grid window and a list window filled with the server's rows; a picture under
# tests/artifacts/kessa/.
if(VELMORA_WITH_QT AND TARGET Kessa AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_kessa
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kessa/kessaE2ETest.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/webEngineSanitizerOptions.cpp
    LIBS Kessa Nimbrel Tessel quoteserverprocess testsupportqt SQLite::SQLite3 Qt6::Network)
  target_include_directories(test_e2e_kessa PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_kessa PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>")
  set_target_properties(test_e2e_kessa PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_custom_target(test_e2e_kessa_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            $<TARGET_FILE:Kessa> $<TARGET_FILE:Nimbrel> ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow Kessa Nimbrel VERBATIM)
  add_dependencies(test_e2e_kessa quote-server sample-gen test_e2e_kessa_plugins)
endif()
