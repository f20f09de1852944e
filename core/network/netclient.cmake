# netclient: the terminal's TCP client over QTcpSocket, with the proxy handshakes of wire.
if(VELMORA_WITH_QT)
  file(GLOB netclient_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/netclient/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/netclient/*.h)
  if(netclient_sources)
    add_library(netclient STATIC ${netclient_sources})
    set_target_properties(netclient PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC ON)
    target_include_directories(netclient PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/netclient)
    target_link_libraries(netclient PUBLIC wire Qt6::Core Qt6::Network)
  endif()
endif()
