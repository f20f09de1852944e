# The stock diagnoser end to end: quote-server over a sample database, the data module logging in
# with the real protocol libraries, libBrindle.so and libVosk.so loaded by name; the pool panel
# and the diagnosis of SH600000 show the sample's rows, and the chart's score band its score
# days. Pictures under tests/artifacts/vosk/.
if(VELMORA_WITH_QT AND TARGET Vosk AND TARGET Brindle AND TARGET Caddow AND TARGET Brasko
   AND TARGET quote-server AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(vosk
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vosk/voskE2ETest.cpp
    LIBS Vosk Brindle Tessel
    PLUGINS Brasko Caddow Brindle Vosk)
endif()
