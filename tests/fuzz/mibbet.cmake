# libFuzzer target of the trading tool's pool reply reader (Qt-free), over the reply text reader
# of libBrasko.so's Qt-free part.
if(NOT TARGET wire OR NOT TARGET marketdata)
  return()
endif()
include(${CMAKE_SOURCE_DIR}/protocol/first/braskocore.cmake)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_mibbet_pool DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_mibbet_pool
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mibbet/fuzzMibbetPool.cpp ${CMAKE_SOURCE_DIR}/plugins/picking/Mibbet/MibbetPool.cpp
  LIBS braskocore
  CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_mibbet_pool)
target_include_directories(fuzz_mibbet_pool PRIVATE ${CMAKE_SOURCE_DIR}/plugins/picking/Mibbet)
