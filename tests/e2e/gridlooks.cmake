# The grid windows of every plug-in library against the look their styles and widths promise:
# quote-server over a sample database, the data module logging in with the real protocol
# libraries and the shipped style schemes, every library loaded by name, each window opened and
# filled from the server; pictures under tests/artifacts/gridlooks/.
set(gridlooks_libs Brasko Caddow Nimbrel Kessa Ferrul Neskar Wurra Ruvok Jaspe Vekko Tobbin Gorra Pomret
    Ombrel Selmar Haskel Lurin Cravo Sabrel Tavin Mibbet Drune Vosk)
set(gridlooks_ok TRUE)
foreach(lib IN LISTS gridlooks_libs ITEMS quote-server sample-gen quoteserverprocess)
  if(NOT TARGET ${lib})
    set(gridlooks_ok FALSE)
  endif()
endforeach()
if(VELMORA_WITH_QT AND gridlooks_ok)
  velmora_add_e2e(gridlooks
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gridlooks/gridLooksE2ETest.cpp
    LIBS testsupportwebengine Tessel
    PLUGINS ${gridlooks_libs}
    DEFINES STYLES_XML="${CMAKE_SOURCE_DIR}/config/styles.xml")
endif()
