# The data module end to end: the real protocol libraries loaded by name from the test program's
# folder (copied there), quote-server over a database sample-gen writes, real proxies (testsupportpeers);
# the terminal killed at writes of its store and started again, and a hostile server's replies.
if(VELMORA_WITH_QT AND TARGET Tessel AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess AND TARGET testsupportpeers)
  # The terminal as a process of its own, for the tests that kill it at a write of its store.
  add_executable(terminalRun ${CMAKE_CURRENT_SOURCE_DIR}/datamodule/terminalRun.cpp)
  target_link_libraries(terminalRun PRIVATE Tessel Qt6::Widgets)
  set_target_properties(terminalRun PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                        INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")

  velmora_add_e2e(datamodule
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datamodule/dataModuleE2ETest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/datamodule/storeCrashE2ETest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/datamodule/replyLimitE2ETest.cpp
    LIBS Tessel
    PLUGINS Brasko Caddow
    DEFINES TERMINAL_RUN_EXE="$<TARGET_FILE:terminalRun>")
  add_dependencies(test_e2e_datamodule terminalRun)
endif()
