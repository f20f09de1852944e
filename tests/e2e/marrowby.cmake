# Marrowby end to end: the program started as a user would, logged in to quote-server through a
# relay that notes its packets, its keep-alives timed, a dropped connection survived, and a
# picture of its main window kept in tests/artifacts/. Until the protocol plug-in libraries are
# in the tree, stand-ins built here take their place in the test's program folder.
if(VELMORA_WITH_QT AND TARGET Marrowby AND TARGET quote-server AND TARGET samplegen AND TARGET quoteserverprocess)
  foreach(generation 1 2)
    if(generation EQUAL 1)
      set(standin StandInBrasko)
      set(output Brasko)
    else()
      set(standin StandInCaddow)
      set(output Caddow)
    endif()
    add_library(${standin} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/marrowby/StandInProtocol.cpp)
    target_compile_definitions(${standin} PRIVATE STANDIN_GENERATION=${generation})
    target_link_libraries(${standin} PRIVATE Tessel)
    set_target_properties(${standin} PROPERTIES OUTPUT_NAME ${output}
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/standin)
  endforeach()

  add_library(marrowbyharness STATIC ${CMAKE_CURRENT_SOURCE_DIR}/marrowby/marrowbyHarness.cpp)
  target_include_directories(marrowbyharness PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/marrowby)
  target_link_libraries(marrowbyharness PUBLIC wire samplegen quoteserverprocess)
  target_compile_definitions(marrowbyharness PUBLIC
    MARROWBY_BIN_DIR="${VELMORA_BIN_DIR}" MARROWBY_STANDIN_DIR="${CMAKE_BINARY_DIR}/tests/standin"
    MARROWBY_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/marrowby/lsan.supp"
    QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>")
  add_dependencies(marrowbyharness Marrowby quote-server StandInBrasko StandInCaddow)

  velmora_add_gtest(test_e2e_marrowby
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/marrowby/MarrowbyE2ETest.cpp
    LIBS marrowbyharness Qt6::Gui)
endif()
