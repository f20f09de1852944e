# netserver: the server side's worker framework over standalone Asio (completion port, worker
# pools, database workers over SQLite). No Qt; not part of the fuzzing build.
if(NOT VELMORA_FUZZ)
  find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
  find_package(SQLite3 REQUIRED)
  file(GLOB netserver_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/netserver/*.cpp)
  add_library(netserver STATIC ${netserver_sources})
  target_include_directories(netserver PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/netserver)
  target_include_directories(netserver SYSTEM PUBLIC ${ASIO_INCLUDE_DIR})
  target_compile_definitions(netserver PUBLIC ASIO_STANDALONE ASIO_NO_DEPRECATED)
  target_link_libraries(netserver PUBLIC platform SQLite::SQLite3 Threads::Threads)
  set_target_properties(netserver PROPERTIES POSITION_INDEPENDENT_CODE ON)
  velmora_qt_free(netserver)
endif()
