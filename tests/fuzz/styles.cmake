# The style-scheme reader is plain C++ over pugixml: its fuzz target compiles it directly (the
# framework library itself needs Qt), with the compiled-in default schemes it falls back to.
if(NOT COMMAND velmora_styles_default_source)
  include(${CMAKE_SOURCE_DIR}/core/framework/styles.cmake)
endif()
velmora_styles_default_source(fuzz_styles_default_cpp)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_styles DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_styles
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzzStyles.cpp
          ${CMAKE_SOURCE_DIR}/core/framework/styles.cpp
          ${CMAKE_SOURCE_DIR}/core/framework/FrameworkLog.cpp
          ${fuzz_styles_default_cpp}
  LIBS platform pugixml::pugixml
  CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_styles)
target_include_directories(fuzz_styles PRIVATE ${CMAKE_SOURCE_DIR}/core/framework)
