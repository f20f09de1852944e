# bench_charts: every chart series of one stock recomputed after a quote beside a loop that only
# sums the closes; a whole market's day files scanned with MA5/10/20 beside a raw read of the
# same files (benchChartCore.cpp). With the views (benchChartViews.cpp): the K-line chart's full
# repaint beside a raw QPainter loop drawing the same rectangles and lines, 50,000 bars with
# five indicator bands, and a cross-hair move beside a full repaint. libBrindle.so carries the
# chart core, so the views' build links it alone.
if(TARGET Brindle)
  velmora_add_bench(bench_charts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/charts/benchChartCore.cpp
                    ${CMAKE_CURRENT_SOURCE_DIR}/charts/benchChartViews.cpp LIBS Brindle Tessel testsupportqt)
  target_include_directories(bench_charts PRIVATE ${CMAKE_SOURCE_DIR}/tests/charts)
  set_target_properties(bench_charts PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
elseif(TARGET chartcore)
  velmora_add_bench(bench_charts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/charts/benchChartCore.cpp LIBS chartcore)
  set_target_properties(bench_charts PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
