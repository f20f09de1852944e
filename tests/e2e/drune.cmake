# The stock picker end to end: quote-server over a sample database, the data module logging in
# with the real protocol libraries, libDrune.so loaded by name, and its panel and picker window
# showing the sample's pools; pictures under tests/artifacts/drune/.
if(VELMORA_WITH_QT AND TARGET Drune AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  find_package(SQLite3 REQUIRED)
  velmora_add_gtest(test_e2e_drune
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drune/druneE2ETest.cpp
    LIBS Drune Tessel quoteserverprocess testsupportqt SQLite::SQLite3 Qt6::Network)
  target_include_directories(test_e2e_drune PRIVATE ${CMAKE_SOURCE_DIR}/tests/core/framework/datamodule)
  target_compile_definitions(test_e2e_drune PRIVATE QUOTE_SERVER_EXE="$<TARGET_FILE:quote-server>"
                             SAMPLE_GEN_EXE="$<TARGET_FILE:sample-gen>")
  set_target_properties(test_e2e_drune PROPERTIES INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  add_custom_target(test_e2e_drune_plugins
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow>
            $<TARGET_FILE:Drune> ${CMAKE_BINARY_DIR}/tests/
    DEPENDS Brasko Caddow Drune VERBATIM)
  add_dependencies(test_e2e_drune quote-server sample-gen test_e2e_drune_plugins)
endif()
