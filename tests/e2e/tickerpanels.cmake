# The expert table, the video list, the headline ticker, the anomalies panel and the overseas
# tables end to end: quote-server over a sample database, the data module logging in with the
# real protocol libraries, each library loaded under the names the default layout gives it, and
# its windows showing the sample's rows; pictures under tests/artifacts/tickerpanels/.
if(VELMORA_WITH_QT AND TARGET Jaspe AND TARGET Vekko AND TARGET Tobbin AND TARGET Gorra AND TARGET Caddow
   AND TARGET Brasko AND TARGET quote-server AND TARGET sample-gen AND TARGET quoteserverprocess)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_tickerpanels
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tickerpanels/tickerPanelsE2ETest.cpp
    LIBS Jaspe Vekko Tobbin Gorra Tessel quoteserverprocess testsupportqt SQLite::SQLite3 Qt6::Network)
  target_include_directories(test_e2e_tickerpanels PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_tickerpanels PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>"
                             DEFAULT_LAYOUT="${CMAKE_SOURCE_DIR}/config/layout.xml")
  set_target_properties(test_e2e_tickerpanels PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_custom_target(test_e2e_tickerpanels_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            $<TARGET_FILE:Jaspe> $<TARGET_FILE:Vekko> $<TARGET_FILE:Tobbin> $<TARGET_FILE:Gorra>
            ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow Jaspe Vekko Tobbin Gorra VERBATIM)
  add_dependencies(test_e2e_tickerpanels quote-server sample-gen test_e2e_tickerpanels_plugins)
endif()
