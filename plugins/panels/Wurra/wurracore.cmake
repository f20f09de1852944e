# wurracore: the Qt-free part of libWurra.so (the chart reply's rows, the bar selection and
# heights). Included by this folder and, in the fuzzing build where this folder is not added, by
# tests/fuzz/wurra.cmake. Its objects go into libWurra.so, which takes the reply-text readers
# from libBrasko.so: only braskocore's headers are used here, never a second copy of it.
if(TARGET wurracore)
  return()
endif()
add_library(wurracore OBJECT ${CMAKE_CURRENT_LIST_DIR}/IlvoViewRows.cpp)
set_target_properties(wurracore PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
target_include_directories(wurracore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(wurracore PRIVATE $<TARGET_PROPERTY:braskocore,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_features(wurracore PUBLIC cxx_std_20)
