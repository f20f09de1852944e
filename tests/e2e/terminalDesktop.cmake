# The whole terminal on a real desktop (Xvfb with openbox, at two screen sizes) against the
# sample quote-server: its window keeps its size and minimum, lies on the screen, opens the key
# wizard on it, shows its own page where a web page cannot be loaded, stores sizes that fit, and
# makes no Qt warning of its own. Pictures of the screen are kept in tests/artifacts/.
if(TARGET marrowbyharness AND TARGET testsupportx11)
  velmora_add_gtest(test_e2e_desktop
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/DesktopE2ETest.cpp
    LIBS marrowbyharness testsupportx11 testsupportqt
    # The slowest tests of all (over a minute each, two under the sanitizers): started first.
    COST 120)
  # Every library the shipped layout names, as scripts/run installs them.
  foreach(lib Brasko Caddow Brindle Nimbrel Ferrul Pomret Ombrel Selmar Haskel Lurin Cravo Sabrel Tavin
              Vosk Jaspe Vekko Tobbin Gorra Mibbet Drune Kessa Neskar Wurra Ruvok styles_config layout_config)
    if(TARGET ${lib})
      add_dependencies(test_e2e_desktop ${lib})
    endif()
  endforeach()
endif()
