# The picker's five pools end to end: quote-server over a sample database, the data module logging
# in through a relay that notes the terminal's packets, the chart, the trading tool, the picker and
# the diagnoser loaded by name. The pools fill from the server's reply, the chart registers their
# stocks, the hand-overs show them and ask their quotes (the recheck follows), and the diagnoser
# tells a stock of the newest pool. Pictures under tests/artifacts/pools/.
if(VELMORA_WITH_QT AND TARGET Drune AND TARGET Vosk AND TARGET Mibbet AND TARGET Brindle AND TARGET Caddow
   AND TARGET Brasko AND TARGET quote-server AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(pools
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pools/poolsE2ETest.cpp
    LIBS Drune Vosk Brindle Tessel
    PLUGINS Brasko Caddow Brindle Mibbet Drune Vosk)
endif()
