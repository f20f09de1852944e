# A relay that notes every packet a terminal sends to quote-server, for the end-to-end tests of
# the data module and of Marrowby.
if(VELMORA_WITH_QT)
  add_library(e2etap STATIC ${CMAKE_CURRENT_SOURCE_DIR}/common/packetTap.cpp)
  target_include_directories(e2etap PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/common)
  # The wire code comes from whoever links the relay (Tessel or wire itself): one copy per program.
  target_include_directories(e2etap PUBLIC $<TARGET_PROPERTY:wire,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(e2etap PUBLIC Threads::Threads)
endif()
