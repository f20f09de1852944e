# bench_marketdata: records read through the mapped store against memcpy of the same bytes,
# and the quick index against std::unordered_map.
if(TARGET marketdata)
  velmora_add_bench(bench_marketdata SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_marketdata.cpp LIBS marketdata)
endif()
