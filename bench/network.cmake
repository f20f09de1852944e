# bench_network: connect-and-first-byte time direct and through each real proxy on loopback, and
# the client's receive throughput beside a bare QTcpSocket reader. The proxies are started by the
# peer starters the tests use.
if(TARGET netclient AND TARGET testsupportpeers)
  velmora_add_bench(bench_network SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_network.cpp
                    LIBS netclient testsupportpeers Qt6::Network)
endif()
