# The data module end to end: the real protocol libraries loaded by name from the test program's
# folder (copied there), quote-server over a database sample-gen writes, real proxies (testsupportpeers).
if(VELMORA_WITH_QT AND TARGET Tessel AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess AND TARGET testsupportpeers)
  velmora_add_gtest(test_e2e_datamodule
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datamodule/dataModuleE2ETest.cpp
    LIBS Tessel testsupportpeers quoteserverprocess Qt6::Network)
  target_include_directories(test_e2e_datamodule PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_datamodule PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>")
  set_target_properties(test_e2e_datamodule PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  # Plug-in libraries are loaded from the program's own folder: kept as fresh as their builds.
  add_custom_target(test_e2e_datamodule_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow VERBATIM)
  add_dependencies(test_e2e_datamodule quote-server sample-gen test_e2e_datamodule_plugins)
endif()
