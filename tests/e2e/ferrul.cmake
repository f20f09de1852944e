# The news lists end to end: quote-server over a sample database with rows of its own, the data
# module logging in with the real protocol libraries, libFerrul.so loaded by name, and a list
# window showing the server's rows; a picture under tests/artifacts/ferrul/.
if(VELMORA_WITH_QT AND TARGET Ferrul AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(ferrul
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ferrul/ferrulE2ETest.cpp
    LIBS Ferrul Tessel
    PLUGINS Brasko Caddow Ferrul)
endif()
