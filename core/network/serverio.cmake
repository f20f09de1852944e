# serverio: the socket-free part of the server framework (object pools, per-IO buffers and their
# pools, the packet splitter). Plain C++ with no Asio, so it also builds for fuzzing.
file(GLOB serverio_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/serverio/*.cpp)
add_library(serverio STATIC ${serverio_sources})
target_include_directories(serverio PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/serverio)
target_link_libraries(serverio PUBLIC Threads::Threads)
target_compile_features(serverio PUBLIC cxx_std_20)
velmora_qt_free(serverio)
