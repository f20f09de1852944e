# The quote-file feed's readers of the exchanges' dBASE files (outside bytes). Compiled here
# directly from the server's feed folder (the server itself is not built for fuzzing).
if(TARGET marketdata)
  velmora_add_fuzzer(fuzz_quoteFile
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/feed/fuzzQuoteFile.cpp ${CMAKE_SOURCE_DIR}/server/feed/dbfQuoteFile.cpp
      ${CMAKE_SOURCE_DIR}/server/feed/dbfFieldReader.cpp
    LIBS marketdata
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_quoteFile)
  target_include_directories(fuzz_quoteFile PRIVATE ${CMAKE_SOURCE_DIR}/server/feed)
endif()
