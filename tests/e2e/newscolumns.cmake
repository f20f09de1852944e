# The news columns end to end: quote-server over a sample database, the data module logging in
# with the real protocol libraries, the main window over the shipped layout, and the important-
# index column it docks filled from the server; pictures under tests/artifacts/newscolumns/.
if(VELMORA_WITH_QT AND TARGET Pomret AND TARGET marrowbyapp AND TARGET Caddow AND TARGET Brasko
   AND TARGET quote-server AND TARGET sample-gen AND TARGET testsupportpeers AND TARGET quoteserverprocess)
  # The libraries the shipped layout names are loaded from the test program's folder.
  set(news_e2e_libs Brasko Caddow Pomret)
  foreach(lib Nimbrel Brindle)
    if(TARGET ${lib})
      list(APPEND news_e2e_libs ${lib})
    endif()
  endforeach()
  velmora_add_e2e(newscolumns
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/newscolumns/newsColumnsE2ETest.cpp
    LIBS testsupportwebengine marrowbyapp panelplugin
    PLUGINS ${news_e2e_libs}
    DEFINES VELMORA_BIN_DIR="${VELMORA_BIN_DIR}")
  add_dependencies(test_e2e_newscolumns styles_config)
endif()
