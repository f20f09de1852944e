# bench_marketdata: records read through the mapped store against memcpy of the same bytes,
# and the quick index against std::unordered_map; the store's files (bench_store.cpp) against
# memcpy and raw pread/pwrite.
if(TARGET marketdata)
  velmora_add_bench(bench_marketdata SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_marketdata.cpp
                                                      ${CMAKE_CURRENT_SOURCE_DIR}/bench_store.cpp LIBS marketdata)
endif()
