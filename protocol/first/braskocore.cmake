# braskocore: the Qt-free part of libBrasko.so (reply text, first-generation packets, the
# code-table file). Included by this folder and, in the fuzzing build where this folder is not
# added, by tests/fuzz/brasko.cmake.
if(TARGET braskocore)
  return()
endif()
add_library(braskocore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/JMWProtocol_V1_Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JMWProtocol_V1_Packets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodeTableFile_V1.cpp)
set_target_properties(braskocore PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(braskocore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_features(braskocore PUBLIC cxx_std_20)
# With Qt, wire, marketdata and platform live in libTessel.so: take them from there, never as a
# second copy inside libBrasko.so.
if(TARGET Tessel)
  target_link_libraries(braskocore PUBLIC Tessel)
else()
  target_link_libraries(braskocore PUBLIC wire marketdata platform)
endif()
