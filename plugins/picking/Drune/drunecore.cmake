# drunecore: the Qt-free part of libDrune.so (reply rows, pools, filters, the user's pool file).
# Included by this folder and, in the fuzzing build where this folder is not added, by
# tests/fuzz/drune.cmake.
if(TARGET drunecore)
  return()
endif()
add_library(drunecore OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/DruneRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrunePools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DruneMyPool.cpp)
set_target_properties(drunecore PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(drunecore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_features(drunecore PUBLIC cxx_std_20)
# With Qt the ini class comes with libTessel.so (through braskocore), never as a second copy.
if(TARGET Tessel)
  target_link_libraries(drunecore PUBLIC braskocore)
else()
  target_link_libraries(drunecore PUBLIC braskocore config)
endif()
