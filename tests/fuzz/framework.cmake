# The ini reader of the framework is plain C++: its fuzz target compiles it directly, since the
# framework library itself needs Qt.
velmora_add_fuzzer(fuzz_inifile
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzzIniFile.cpp ${CMAKE_SOURCE_DIR}/core/framework/IniFiles.cpp
  LIBS platform
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_inifile)
target_include_directories(fuzz_inifile PRIVATE ${CMAKE_SOURCE_DIR}/core/framework)
