# test_framework: the plug-in framework through libTessel.so, with test plug-in libraries that
# are loaded from the test program's own folder (its program folder).
if(TARGET Tessel)
  set(framework_test_dir ${CMAKE_BINARY_DIR}/tests)

  # Plug-in libraries of the tests. -fno-gnu-unique lets dlclose really unmap the normal one.
  set(testplugin_dir ${CMAKE_CURRENT_SOURCE_DIR}/testplugin)
  velmora_add_plugin(TestPlugin TEST_PLUGIN SOURCES ${testplugin_dir}/TestPlugin.cpp INCLUDES ${testplugin_dir})
  target_compile_options(TestPlugin PRIVATE -fno-gnu-unique)
  velmora_add_plugin(TestPluginSticky TEST_PLUGIN SOURCES ${testplugin_dir}/StickyPlugin.cpp INCLUDES ${testplugin_dir})
  target_link_options(TestPluginSticky PRIVATE -Wl,-z,nodelete)
  # A library that registers no class at all.
  velmora_add_plugin(TestPluginEmpty TEST_PLUGIN SOURCES ${testplugin_dir}/EmptyPlugin.cpp INCLUDES ${testplugin_dir})
  target_compile_options(TestPluginEmpty PRIVATE -fno-gnu-unique)

  file(GLOB framework_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/framework/*.cpp)
  velmora_add_gtest(test_framework SOURCES ${framework_tests} LIBS Tessel testsupportqt)
  target_include_directories(test_framework PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/testplugin)
  set_target_properties(test_framework PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_dependencies(test_framework TestPlugin TestPluginSticky TestPluginEmpty)
endif()
