# The news columns end to end: quote-server over a sample database, the data module logging in
# with the real protocol libraries, the main window over the shipped layout, and the important-
# index column it docks filled from the server; pictures under tests/artifacts/newscolumns/.
if(VELMORA_WITH_QT AND TARGET Pomret AND TARGET marrowbyapp AND TARGET Caddow AND TARGET Brasko
   AND TARGET quote-server AND TARGET sample-gen AND TARGET testsupportpeers)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_newscolumns
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/newscolumns/newsColumnsE2ETest.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/webEngineSanitizerOptions.cpp
    LIBS marrowbyapp panelplugin testsupportqt testsupportpeers SQLite::SQLite3)
  target_include_directories(test_e2e_newscolumns PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_newscolumns PRIVATE VELMORA_BIN_DIR="${VELMORA_BIN_DIR}")
  set_target_properties(test_e2e_newscolumns PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  # The libraries the shipped layout names are loaded from the test program's folder.
  set(news_e2e_libs Brasko Caddow Pomret)
  foreach(lib Nimbrel Brindle)
    if(TARGET ${lib})
      list(APPEND news_e2e_libs ${lib})
    endif()
  endforeach()
  set(news_e2e_files "")
  foreach(lib IN LISTS news_e2e_libs)
    list(APPEND news_e2e_files $<TARGET_FILE:${lib}>)
  endforeach()
  add_custom_target(test_e2e_newscolumns_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${news_e2e_files} ${CMAKE_BINARY_DIR}/tests/
    DEPENDS ${news_e2e_libs} VERBATIM)
  add_dependencies(test_e2e_newscolumns quote-server sample-gen styles_config test_e2e_newscolumns_plugins)
endif()
