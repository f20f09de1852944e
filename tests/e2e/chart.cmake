# The chart window end to end: quote-server over a sample database, the data module with the real
# protocol libraries, the chart plug-in loaded by name from libBrindle.so, and the chart window's
# views checked against the database; pictures under tests/artifacts/charts/.
# (the relay comes from the test support)
if(VELMORA_WITH_QT AND TARGET Brindle AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(chart
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chart/chartE2ETest.cpp
    LIBS Brindle Tessel
    PLUGINS Brasko Caddow Brindle)
endif()
