file(GLOB serverio_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/serverio/*.cpp)
if(serverio_tests AND TARGET serverio)
  velmora_add_gtest(test_serverio THREADED SOURCES ${serverio_tests} LIBS serverio)
endif()
