# bench_updater: the update program's download of a 50 MiB file from a local nginx beside curl
# fetching the same file, and its MD5 and inflate steps beside md5sum and Python's zlib.
if(TARGET updaterui AND TARGET updaterpeers)
  velmora_add_bench(bench_updater
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_updater.cpp
    LIBS updaterui updaterpeers)
endif()
