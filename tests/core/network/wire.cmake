file(GLOB wire_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wire/*.cpp)
if(wire_tests AND TARGET wire)
  velmora_add_gtest(test_wire SOURCES ${wire_tests} LIBS wire)
endif()
