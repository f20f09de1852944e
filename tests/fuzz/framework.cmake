# The ini reader (Qt-free, in config).
velmora_add_fuzzer(fuzz_inifile
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzzIniFile.cpp
  LIBS config
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_inifile)
