# scripts/run of this tree as a user starts it, for the suites that drive it (runScriptDriver).
add_library(runscriptdriver STATIC ${CMAKE_CURRENT_SOURCE_DIR}/run/runScriptDriver.cpp)
target_include_directories(runscriptdriver PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/run)
target_link_libraries(runscriptdriver PUBLIC testsupport)
target_compile_definitions(runscriptdriver PRIVATE
  VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}"
  MARROWBY_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/marrowby/lsan.supp")

# scripts/run end to end over this build (no set-up, no build): the terminal logs in out of the
# box, stop signals reach it, and the script's exit status is the program's.
if(TARGET marrowbyharness)
  velmora_add_gtest(test_e2e_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/run/runScriptTest.cpp
    LIBS marrowbyharness runscriptdriver)
  add_dependencies(test_e2e_run Marrowby quote-server sample-gen Brasko Caddow styles_config)
endif()
