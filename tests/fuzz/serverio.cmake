# The server's packet splitter reads whatever a client sends.
if(TARGET serverio)
  velmora_add_fuzzer(fuzz_packet_splitter
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/serverio/fuzzPacketSplitter.cpp
    LIBS serverio
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_packet_splitter
    DICT ${CMAKE_CURRENT_SOURCE_DIR}/dictionaries/wire.dict)
endif()
