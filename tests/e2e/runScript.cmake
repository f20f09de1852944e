# scripts/run end to end over this build (no set-up, no build): the terminal logs in out of the
# box, stop signals reach it, and the script's exit status is the program's.
if(TARGET marrowbyharness)
  velmora_add_gtest(test_e2e_run
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/run/runScriptTest.cpp
    LIBS marrowbyharness)
  target_compile_definitions(test_e2e_run PRIVATE
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELMORA_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(test_e2e_run Marrowby quote-server sample-gen Brasko Caddow styles_config)
endif()
