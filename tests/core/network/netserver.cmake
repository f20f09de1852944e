file(GLOB netserver_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/netserver/*.cpp)
if(netserver_tests AND TARGET netserver)
  velmora_add_gtest(test_netserver THREADED SOURCES ${netserver_tests} LIBS netserver)
endif()
