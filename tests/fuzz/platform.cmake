# Pinyin codes of names from the exchanges' quote files and window titles of other programs:
# arbitrary bytes into both.
if(TARGET platform)
  velmora_add_fuzzer(fuzz_spellCode
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/fuzzSpellCode.cpp
    LIBS platform
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_spellCode)
endif()
