# The connection and work-item tests live with the netserver suite (netserver.cmake); until that
# suite is there, they form it alone.
file(GLOB netserver_io_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/netserver/*.cpp)
if(netserver_io_tests AND TARGET netserver AND NOT TARGET test_netserver)
  velmora_add_gtest(test_netserver SOURCES ${netserver_io_tests} LIBS netserver)
endif()
