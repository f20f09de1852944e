# Worker pool post-and-run throughput beside a plain mutex/condvar queue and Asio's own post;
# log-line writes beside raw fwrite.
if(TARGET netserver AND TARGET services)
  velmora_add_bench(bench_netserver SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_netserver.cpp
    LIBS netserver services)
endif()
