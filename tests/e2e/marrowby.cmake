# Marrowby end to end: the program started as a user would, logged in to quote-server through a
# relay that notes its packets, its keep-alives timed, a dropped connection survived, and a
# picture of its main window kept in tests/artifacts/; the article plug-in present under a layout
# that does not name its library.
if(VELMORA_WITH_QT AND TARGET Marrowby AND TARGET Brasko AND TARGET Caddow AND TARGET quote-server AND TARGET samplegen AND TARGET quoteserverprocess)
  add_library(marrowbyharness STATIC ${CMAKE_CURRENT_SOURCE_DIR}/marrowby/marrowbyHarness.cpp)
  target_include_directories(marrowbyharness PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/marrowby)
  target_link_libraries(marrowbyharness PUBLIC testsupportpackettap wire samplegen quoteserverprocess)
  target_compile_definitions(marrowbyharness PUBLIC
    MARROWBY_BIN_DIR="${VELMORA_BIN_DIR}"
    MARROWBY_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/marrowby/lsan.supp"
    QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>")
  add_dependencies(marrowbyharness Marrowby quote-server sample-gen Brasko Caddow Brindle)
  if(TARGET Nimbrel)
    add_dependencies(marrowbyharness Nimbrel)
  endif()

  velmora_add_gtest(test_e2e_marrowby
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/marrowby/MarrowbyE2ETest.cpp
    LIBS marrowbyharness Qt6::Gui)
  # A plug-in that a layout without the web-page library names, to see the article plug-in there.
  velmora_add_plugin(ArticlesProbe TEST_PLUGIN SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/marrowby/ArticlesProbe.cpp)
  add_dependencies(test_e2e_marrowby ArticlesProbe)
  target_compile_definitions(test_e2e_marrowby PRIVATE ARTICLES_PROBE="$<TARGET_FILE:ArticlesProbe>")
endif()
