# The statistics menu end to end: quote-server over a sample database, the data module logging
# in with the real protocol libraries, libKessa.so loaded by name, and a query window, the
# two-grid window and a list window filled with the server's rows; a picture under
# tests/artifacts/kessa/.
if(VELMORA_WITH_QT AND TARGET Kessa AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(kessa
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kessa/kessaE2ETest.cpp
    LIBS testsupportwebengine Kessa Nimbrel Tessel
    PLUGINS Brasko Caddow Kessa Nimbrel)
endif()
