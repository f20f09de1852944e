# The information site end to end: scripts/run over this build (offscreen) writes the sample site
# and starts quote-server with it; the terminal's web windows, opened here by their commands with
# the settings the script wrote, show the site's pages. The program is built into a
# folder of its own (tests/site-e2e/) with the plug-ins it loads; each of its processes takes a
# program folder of its own (links to those plug-ins, a copy of the Config/Marrowby.ini the script
# wrote), so CTest runs the tests side by side. Pictures under tests/artifacts/site/.
if(VELMORA_WITH_QT AND TARGET runscriptdriver AND TARGET marrowbyapp AND TARGET helpwindow AND TARGET Kessa
   AND TARGET Ruvok AND TARGET Nimbrel AND TARGET Caddow AND TARGET Brasko AND TARGET quote-server
   AND TARGET sample-gen AND TARGET quoteserverprocess)
  velmora_add_e2e(site
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/site/siteE2ETest.cpp
    LIBS testsupportwebengine Kessa Ruvok Nimbrel Tessel marrowbyapp helpwindow runscriptdriver
    PLUGINS Brasko Caddow Kessa Ruvok Nimbrel
    COST 80)
  set(site_e2e_dir ${CMAKE_BINARY_DIR}/tests/site-e2e)
  set_target_properties(test_e2e_site PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site_e2e_dir}
                                                 INSTALL_RPATH "$ORIGIN;$ORIGIN/../../bin")
  add_custom_target(test_e2e_site_own_plugins
    COMMAND ${CMAKE_COMMAND} -E make_directory ${site_e2e_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Brasko> $<TARGET_FILE:Caddow> $<TARGET_FILE:Kessa>
            $<TARGET_FILE:Ruvok> $<TARGET_FILE:Nimbrel> ${site_e2e_dir}/
    DEPENDS Brasko Caddow Kessa Ruvok Nimbrel VERBATIM)
  # scripts/run installs the program and every library the layout names from the build.
  add_dependencies(test_e2e_site test_e2e_site_own_plugins Marrowby styles_config layout_config)
  foreach(lib Ferrul Pomret Ombrel Selmar Haskel Lurin Cravo Sabrel Tavin Vosk Jaspe Vekko Tobbin Gorra Mibbet
              Drune Neskar Wurra)
    if(TARGET ${lib})
      add_dependencies(test_e2e_site ${lib})
    endif()
  endforeach()
endif()
