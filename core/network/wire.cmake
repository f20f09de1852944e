# wire: everything the terminal puts on the wire and reads from it, without a socket.
# Plain C++ and zlib, no Qt: it also builds for fuzzing.
file(GLOB wire_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wire/*.cpp)
if(wire_sources)
  add_library(wire STATIC ${wire_sources})
  target_include_directories(wire PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/wire)
  target_link_libraries(wire PUBLIC platform ZLIB::ZLIB)
  if(TARGET marketdata)
    target_link_libraries(wire PUBLIC marketdata)
  endif()
  velmora_qt_free(wire)
endif()
