# bench_drune: a quote reply of 200 stocks written into a market store and applied to the stock
# picker's five pools of 500 stocks (one recompute and sort per reply), beside the same reply
# decoded and written only.
if(TARGET Drune AND TARGET Caddow)
  velmora_add_bench(bench_drune SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_drune.cpp LIBS Drune Caddow Tessel)
  set_target_properties(bench_drune PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
