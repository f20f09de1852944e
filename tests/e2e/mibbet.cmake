# The trading tool end to end: quote-server over a sample database, the data module logging in
# with the real protocol libraries through a relay that notes the terminal's packets, libMibbet.so
# loaded by name, and the pool panel and the title table showing the server's rows; pictures
# under tests/artifacts/mibbet/.
if(VELMORA_WITH_QT AND TARGET Mibbet AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(mibbet
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mibbet/mibbetE2ETest.cpp
    LIBS Mibbet Tessel
    PLUGINS Brasko Caddow Mibbet)
endif()
