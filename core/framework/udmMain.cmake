# The data module's update check talks to the update program through the shared command line,
# request record and local-socket messages of updater/.
if(TARGET framework)
  target_link_libraries(framework PUBLIC updateipc)
endif()
