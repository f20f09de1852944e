# The data module end to end: the real protocol libraries loaded by name from the test program's
# folder (copied there), quote-server over a database sample-gen writes, real proxies (testsupportpeers).
if(VELMORA_WITH_QT AND TARGET Tessel AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess AND TARGET testsupportpeers)
  velmora_add_e2e(datamodule
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/datamodule/dataModuleE2ETest.cpp
    LIBS Tessel
    PLUGINS Brasko Caddow)
endif()
