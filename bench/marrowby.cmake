# bench_marrowby: time from starting Marrowby to its main window shown and logged in to a local
# quote-server (offscreen), beside the start of a bare Qt Widgets program that shows one window.
if(TARGET marrowbyharness)
  add_executable(qtStartReference ${CMAKE_CURRENT_SOURCE_DIR}/qtStartReference.cpp)
  target_link_libraries(qtStartReference PRIVATE Qt6::Widgets)
  set_target_properties(qtStartReference PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  velmora_add_bench(bench_marrowby SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_marrowby.cpp
                    LIBS marrowbyharness)
  target_compile_definitions(bench_marrowby PRIVATE QT_START_REFERENCE="$<TARGET_FILE:qtStartReference>")
  add_dependencies(bench_marrowby qtStartReference)
endif()
