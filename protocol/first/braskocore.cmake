# braskocore: the Qt-free part of libBrasko.so (reply text, first-generation packets, the
# code-table file). Included by this folder and, in the fuzzing build where this folder is not
# added, by tests/fuzz/brasko.cmake.
velmora_add_plugin_core(braskocore
  SOURCES JMWProtocol_V1_Text.cpp JMWProtocol_V1_Packets.cpp CodeTableFile_V1.cpp
  PARTS wire marketdata platform)
