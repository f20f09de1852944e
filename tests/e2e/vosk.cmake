# The stock diagnoser end to end: quote-server over a sample database, the data module logging in
# with the real protocol libraries, libBrindle.so and libVosk.so loaded by name; the pool panel
# and the diagnosis of SH600000 show the sample's rows, and the chart's score band its score
# days. Pictures under tests/artifacts/vosk/.
if(VELMORA_WITH_QT AND TARGET Vosk AND TARGET Brindle AND TARGET Caddow AND TARGET Brasko
   AND TARGET quote-server AND TARGET sample-gen AND TARGET quoteserverprocess)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_vosk
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vosk/voskE2ETest.cpp
    LIBS Vosk Brindle Tessel quoteserverprocess testsupportqt SQLite::SQLite3 Qt6::Network)
  target_include_directories(test_e2e_vosk PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_vosk PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>")
  set_target_properties(test_e2e_vosk PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  # Plug-in libraries are loaded from the program's own folder: kept as fresh as their builds.
  add_custom_target(test_e2e_vosk_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            $<TARGET_FILE:Brindle> $<TARGET_FILE:Vosk> ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow Brindle Vosk VERBATIM)
  add_dependencies(test_e2e_vosk quote-server sample-gen test_e2e_vosk_plugins)
endif()
