# bench_updater: the update program's download of a 50 MiB file from a local nginx beside curl
# fetching the same file, and its MD5 and inflate steps beside md5sum and Python's zlib.
if(TARGET updaterui)
  velmora_add_bench(bench_updater
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_updater.cpp ${CMAKE_SOURCE_DIR}/tests/updater/updaterPeers.cpp
    LIBS updaterui testsupportpeers)
  target_include_directories(bench_updater PRIVATE ${CMAKE_SOURCE_DIR}/tests/updater)
  target_compile_definitions(bench_updater PRIVATE UPDATER_TEST_SOURCE="${CMAKE_SOURCE_DIR}/tests/updater")
endif()
