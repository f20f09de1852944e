# bench_charts: every chart series of one stock recomputed after a quote beside a loop that only
# sums the closes; a whole market's day files scanned with MA5/10/20 beside a raw read of the
# same files (benchChartCore.cpp).
if(TARGET chartcore)
  velmora_add_bench(bench_charts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/charts/benchChartCore.cpp LIBS chartcore)
  set_target_properties(bench_charts PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
