# The style-scheme reader (Qt-free, in config), with the compiled-in default schemes it falls
# back to.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_styles DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_styles
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzzStyles.cpp
  LIBS config
  CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_styles)
