# The readers of the configuration files (login information, server list, version file).
velmora_add_fuzzer(fuzz_config_files
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/config/fuzzConfigFiles.cpp
  LIBS config
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_config_files)
# The window layout file and its sizes file.
velmora_add_fuzzer(fuzz_layout_files
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/config/fuzzLayoutFiles.cpp
  LIBS config
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_layout_files)
