# The socket client against real proxies (microsocks, Dante, the npm socks4 server, tinyproxy,
# ncat) and a small echo server, all started by the tests on 127.0.0.1.
if(VELMORA_WITH_QT AND TARGET netclient)
  file(GLOB netclient_tests CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/netclient/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/netclient/*.h)
  list(FILTER netclient_tests EXCLUDE REGEX "/ICMPClientTest\\.cpp$")
  velmora_add_gtest(test_netclient THREADED SOURCES ${netclient_tests} LIBS netclient testsupportpeers Qt6::Network)
  target_include_directories(test_netclient PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/netclient)
  # The ICMP pinger runs in a network namespace of its own where it can have one (it changes the
  # namespace's ping group range): a program of its own, so nothing else moves with it.
  velmora_add_gtest(test_icmpclient THREADED SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/netclient/ICMPClientTest.cpp
                    LIBS netclient)
endif()
