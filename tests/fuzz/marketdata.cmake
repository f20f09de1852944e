# Readers of outside bytes in marketdata: the exchanges' quote-file rows and the records of
# packets and store files, and store files mapped as they are found on disk.
if(TARGET marketdata)
  velmora_add_fuzzer(fuzz_marketRecords
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/marketdata/fuzzMarketRecords.cpp
    LIBS marketdata
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_marketRecords)
  velmora_add_fuzzer(fuzz_storeMapping
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/marketdata/fuzzStoreMapping.cpp
    LIBS marketdata
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_storeMapping)
endif()
