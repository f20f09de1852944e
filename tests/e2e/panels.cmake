# The hot-sector, fund-flow and index-futures panels end to end: quote-server over a sample
# database, the data module logging in with the real protocol libraries, libNeskar.so,
# libWurra.so and libRuvok.so loaded by name, and their panes and windows showing the sample's
# rows; pictures under tests/artifacts/panels/.
if(VELMORA_WITH_QT AND TARGET Neskar AND TARGET Wurra AND TARGET Ruvok AND TARGET Caddow AND TARGET Brasko
   AND TARGET quote-server AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(panels
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panels/panelsE2ETest.cpp
    LIBS testsupportwebengine Neskar Wurra Ruvok Tessel
    PLUGINS Brasko Caddow Neskar Wurra Ruvok Nimbrel
    DEFINES LAYOUT_XML="${CMAKE_SOURCE_DIR}/config/layout.xml")
endif()
