# bench_chartwindow: a pushed quote reply for the shown stock through the protocol plug-in to
# the repainted chart window, beside the same reply decoded only.
if(TARGET Brindle AND TARGET Caddow)
  velmora_add_bench(bench_chartwindow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_chartwindow.cpp LIBS Brindle Caddow Tessel)
  set_target_properties(bench_chartwindow PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
