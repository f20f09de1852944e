# The trading tool end to end: quote-server over a sample database, the data module logging in
# with the real protocol libraries through a relay that notes the terminal's packets, libMibbet.so
# loaded by name, and the pool panel and the title table showing the server's rows; pictures
# under tests/artifacts/mibbet/.
if(VELMORA_WITH_QT AND TARGET Mibbet AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_mibbet
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mibbet/mibbetE2ETest.cpp
    LIBS Mibbet Tessel testsupportpeers quoteserverprocess testsupportqt SQLite::SQLite3 Qt6::Network)
  target_include_directories(test_e2e_mibbet PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_mibbet PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>")
  set_target_properties(test_e2e_mibbet PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_custom_target(test_e2e_mibbet_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            $<TARGET_FILE:Mibbet> ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow Mibbet VERBATIM)
  add_dependencies(test_e2e_mibbet quote-server sample-gen test_e2e_mibbet_plugins)
endif()
