# netpeers: starts the real peer programs (proxies) on 127.0.0.1 for the network tests and for
# bench_network, and runs the event loop with bounded waits.
if(VELMORA_WITH_QT)
  add_library(netpeers STATIC ${CMAKE_CURRENT_SOURCE_DIR}/peers/peerProcess.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/peers/proxyPeers.cpp)
  target_include_directories(netpeers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/peers)
  target_link_libraries(netpeers PUBLIC Qt6::Core Qt6::Network)
endif()
