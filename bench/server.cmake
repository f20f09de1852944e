# bench_server: the quote server under load on loopback (10,000 idle connections, 64 in
# ping-pong) beside redis-server measured by redis-benchmark in the same run.
if(TARGET quote-server AND TARGET samplegen AND TARGET quoteserverprocess)
  velmora_add_bench(bench_server SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_server.cpp
                    LIBS quoteserverprocess samplegen netserver wire)
  target_compile_definitions(bench_server PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>")
  add_dependencies(bench_server quote-server)
endif()
