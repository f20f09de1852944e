# drunecore: the Qt-free part of libDrune.so (reply rows, pools, filters, the user's pool file).
# Included by this folder and, in the fuzzing build where this folder is not added, by
# tests/fuzz/drune.cmake. Its objects go into libDrune.so, which takes the reply-text readers
# from libBrasko.so.
velmora_add_plugin_core(drunecore OBJECT
  SOURCES DruneRecords.cpp DrunePools.cpp DruneMyPool.cpp
  PARTS config
  LINKS braskocore)
