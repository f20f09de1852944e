# bench_framework: a grid data source of 5,000 rows x 20 columns beside QStandardItemModel
# holding the same data: fill, sort by a numeric column, repaint of a 1,600 x 1,000 table view;
# and a card view of 200 news cards beside a list view drawing the same picture with QPainter.
# Run it with QT_QPA_PLATFORM=offscreen (it picks that platform itself when none is set).
if(TARGET Tessel)
  velmora_add_bench(bench_framework SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_framework.cpp LIBS Tessel)
  set_target_properties(bench_framework PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
