# bench_chartviews: the K-line chart's full repaint beside a raw QPainter loop drawing the same
# rectangles and lines; 50,000 bars with five indicator bands; a cross-hair move (overlay only)
# beside a full repaint.
if(TARGET Brindle)
  velmora_add_bench(bench_chartviews SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/charts/benchChartViews.cpp
                    LIBS Brindle Tessel)
  target_include_directories(bench_chartviews PRIVATE ${CMAKE_SOURCE_DIR}/tests/charts)
  set_target_properties(bench_chartviews PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
