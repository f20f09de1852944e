# The stock picker end to end: quote-server over a sample database, the data module logging in
# with the real protocol libraries, libDrune.so loaded by name, and its panel and picker window
# showing the sample's pools; pictures under tests/artifacts/drune/.
if(VELMORA_WITH_QT AND TARGET Drune AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(drune
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drune/druneE2ETest.cpp
    LIBS Drune Tessel
    PLUGINS Brasko Caddow Drune)
endif()
