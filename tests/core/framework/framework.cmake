# test_framework: the plug-in framework through libTessel.so, with test plug-in libraries that
# are loaded from the test program's own folder (its program folder).
if(TARGET Tessel)
  set(framework_test_dir ${CMAKE_BINARY_DIR}/tests)

  # Plug-in libraries of the tests. -fno-gnu-unique lets dlclose really unmap the normal one.
  add_library(TestPlugin SHARED ${CMAKE_CURRENT_SOURCE_DIR}/testplugin/TestPlugin.cpp)
  target_compile_options(TestPlugin PRIVATE -fno-gnu-unique)
  add_library(TestPluginSticky SHARED ${CMAKE_CURRENT_SOURCE_DIR}/testplugin/StickyPlugin.cpp)
  target_link_options(TestPluginSticky PRIVATE -Wl,-z,nodelete)
  # A library that registers no class at all.
  add_library(TestPluginEmpty SHARED ${CMAKE_CURRENT_SOURCE_DIR}/testplugin/EmptyPlugin.cpp)
  target_compile_options(TestPluginEmpty PRIVATE -fno-gnu-unique)
  foreach(plugin TestPlugin TestPluginSticky TestPluginEmpty)
    target_link_libraries(${plugin} PRIVATE Tessel)
    target_include_directories(${plugin} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/testplugin)
    set_target_properties(${plugin} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${framework_test_dir}
      INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  endforeach()

  file(GLOB framework_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/framework/*.cpp)
  velmora_add_gtest(test_framework SOURCES ${framework_tests} LIBS Tessel)
  target_include_directories(test_framework PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/testplugin)
  set_target_properties(test_framework PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_dependencies(test_framework TestPlugin TestPluginSticky TestPluginEmpty)
endif()
