# wurracore: the Qt-free part of libWurra.so (the chart reply's rows, the bar selection and
# heights). Included by this folder and, in the fuzzing build where this folder is not added, by
# tests/fuzz/wurra.cmake. Its objects go into libWurra.so, which takes the reply-text readers
# from libBrasko.so.
velmora_add_plugin_core(wurracore OBJECT
  SOURCES IlvoViewRows.cpp
  LINKS braskocore)
