# bench_feed: the quote-file feed's conversion and the sector pass beside reading the same bytes.
if(TARGET serverfeed)
  velmora_add_bench(bench_feed SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_feed.cpp LIBS serverfeed)
endif()
