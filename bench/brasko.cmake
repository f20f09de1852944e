# bench_brasko: decoding a GBK reply beside glibc iconv doing the same conversion, and reading
# its rows and fields beside QString::split cutting the same text.
if(TARGET Brasko)
  velmora_add_bench(bench_brasko SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_brasko.cpp LIBS Brasko Tessel)
  set_target_properties(bench_brasko PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
endif()
