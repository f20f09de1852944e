# framework: the plug-in framework (contract, plug-in base and registry, plug-in libraries,
# plug-in windows, grids and their data sources, the data module and its update check). Part of
# libTessel.so.
if(VELMORA_WITH_QT)
  file(GLOB framework_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(framework STATIC ${framework_sources})
  target_include_directories(framework PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(framework PUBLIC platform config marketdata wire netclient services updatecore updateipc
                                          Qt6::Core Qt6::Gui Qt6::Widgets ${CMAKE_DL_LIBS})
endif()
