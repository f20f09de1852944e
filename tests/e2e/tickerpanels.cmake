# The expert table, the video list, the headline ticker, the anomalies panel and the overseas
# tables end to end: quote-server over a sample database, the data module logging in with the
# real protocol libraries, each library loaded under the names the default layout gives it, and
# its windows showing the sample's rows; pictures under tests/artifacts/tickerpanels/.
if(VELMORA_WITH_QT AND TARGET Jaspe AND TARGET Vekko AND TARGET Tobbin AND TARGET Gorra AND TARGET Caddow
   AND TARGET Brasko AND TARGET quote-server AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(tickerpanels
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tickerpanels/tickerPanelsE2ETest.cpp
    LIBS Jaspe Vekko Tobbin Gorra Tessel
    PLUGINS Brasko Caddow Jaspe Vekko Tobbin Gorra
    DEFINES DEFAULT_LAYOUT="${CMAKE_SOURCE_DIR}/config/layout.xml")
endif()
