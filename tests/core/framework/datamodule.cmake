# test_datamodule: the data module, the after-login initialisation and the update check, with a
# protocol plug-in of the tests (libTestProtocol.so) loaded from the test program's folder.
if(TARGET Tessel AND TARGET updateipc)
  velmora_add_plugin(TestProtocol TEST_PLUGIN SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datamodule/TestProtocol.cpp
                     INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/datamodule)

  file(GLOB datamodule_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/datamodule/*Test.cpp)
  velmora_add_gtest(test_datamodule
    SOURCES ${datamodule_tests}
    LIBS Tessel testsupportqt Qt6::Network)
  target_include_directories(test_datamodule PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/datamodule)
  set_target_properties(test_datamodule PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_dependencies(test_datamodule TestProtocol)
endif()
