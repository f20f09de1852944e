# The server connections and work items of netserver build on serverio.
if(TARGET netserver)
  target_link_libraries(netserver PUBLIC serverio)
endif()
