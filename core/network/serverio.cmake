# serverio: the socket-free part of the server framework (object pools, per-IO buffers and their
# pools, the packet splitter). Plain C++ with no Asio, so it also builds for fuzzing; the units
# live beside the rest of the server side in netserver/.
add_library(serverio STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/netserver/IOCPLog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/netserver/IOCPBasic.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/netserver/IOCPPerIOData.cpp)
target_include_directories(serverio PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/netserver)
target_link_libraries(serverio PUBLIC Threads::Threads)
target_compile_features(serverio PUBLIC cxx_std_20)
