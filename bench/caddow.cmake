# bench_caddow: the reply dispatcher writing a quote reply into a market store, beside the bare
# work of the same write (records copied to their places in a mapped file found through a hash map).
if(TARGET Caddow)
  velmora_add_bench(bench_caddow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_caddow.cpp LIBS Caddow Tessel)
  set_target_properties(bench_caddow PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
