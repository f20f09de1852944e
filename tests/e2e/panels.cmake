# The hot-sector, fund-flow and index-futures panels end to end: quote-server over a sample
# database, the data module logging in with the real protocol libraries, libNeskar.so,
# libWurra.so and libRuvok.so loaded by name, and their panes and windows showing the sample's
# rows; pictures under tests/artifacts/panels/.
if(VELMORA_WITH_QT AND TARGET Neskar AND TARGET Wurra AND TARGET Ruvok AND TARGET Caddow AND TARGET Brasko
   AND TARGET quote-server AND TARGET sample-gen AND TARGET quoteserverprocess)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_panels
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panels/panelsE2ETest.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/webEngineSanitizerOptions.cpp
    LIBS Neskar Wurra Ruvok Tessel quoteserverprocess testsupportqt SQLite::SQLite3 Qt6::Network)
  target_include_directories(test_e2e_panels PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_panels PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>"
                             LAYOUT_XML="${CMAKE_SOURCE_DIR}/config/layout.xml")
  set_target_properties(test_e2e_panels PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_custom_target(test_e2e_panels_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            $<TARGET_FILE:Neskar> $<TARGET_FILE:Wurra> $<TARGET_FILE:Ruvok> $<TARGET_FILE:Nimbrel>
            ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow Neskar Wurra Ruvok Nimbrel VERBATIM)
  add_dependencies(test_e2e_panels quote-server sample-gen test_e2e_panels_plugins)
endif()
