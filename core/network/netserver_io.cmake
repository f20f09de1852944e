# The server connections and work items join netserver (described in netserver.cmake) and build
# on serverio. Until netserver.cmake is there, they form netserver alone.
if(NOT VELMORA_FUZZ)
  if(NOT TARGET netserver)
    find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
    file(GLOB netserver_io_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/netserver/*.cpp)
    add_library(netserver STATIC ${netserver_io_sources})
    target_include_directories(netserver PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/netserver)
    target_include_directories(netserver SYSTEM PUBLIC ${ASIO_INCLUDE_DIR})
    target_compile_definitions(netserver PUBLIC ASIO_STANDALONE ASIO_NO_DEPRECATED)
    target_link_libraries(netserver PUBLIC platform Threads::Threads)
  endif()
  target_link_libraries(netserver PUBLIC serverio)
endif()
