# test_styles: the style-scheme file, the grid styles and look built from it, and the chart
# palette, through libTessel.so. Shares the framework tests' support header.
if(TARGET Tessel)
  file(GLOB styles_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/styles/*.cpp)
  velmora_add_gtest(test_styles
    SOURCES ${styles_tests}
    LIBS Tessel testsupportqt)
  target_include_directories(test_styles PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/framework)
  target_compile_definitions(test_styles PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(test_styles PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
