# The chart window end to end: quote-server over a sample database, the data module with the real
# protocol libraries, the chart plug-in loaded by name from libBrindle.so, and the chart window's
# views checked against the database; pictures under tests/artifacts/charts/.
# (the relay comes from the test support)
if(VELMORA_WITH_QT AND TARGET Brindle AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_chart
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chart/chartE2ETest.cpp
    LIBS Brindle Tessel testsupportpeers quoteserverprocess SQLite::SQLite3 Qt6::Network)
  target_include_directories(test_e2e_chart PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_chart PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>")
  set_target_properties(test_e2e_chart PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  # Plug-in libraries are loaded from the program's own folder: kept as fresh as their builds.
  add_custom_target(test_e2e_chart_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            $<TARGET_FILE:Brindle> ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow Brindle VERBATIM)
  add_dependencies(test_e2e_chart quote-server sample-gen test_e2e_chart_plugins)
endif()
