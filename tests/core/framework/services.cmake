file(GLOB services_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/services/*.cpp)
if(services_tests AND TARGET services)
  velmora_add_gtest(test_services SOURCES ${services_tests} LIBS services)
endif()
