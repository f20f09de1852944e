# The recipe of a plug-in library: every plug-in (protocol, chart, feature, panel, and the
# plug-ins that only tests load) is one call, so that each lands in the same place with the same
# link rules.
#
# velmora_add_plugin(<Name>
#     SOURCES <file>...      its units; a Qt-free core of the plug-in that also builds elsewhere
#                            (fuzzing) goes in as $<TARGET_OBJECTS:<core>>, one copy only here
#     [LINKS <target>...]    what it links besides libTessel.so, which every plug-in links;
#                            public, so its tests get them too
#     [INCLUDES <dir>...]    public header folders (default: the folder of the call)
#     [TESTS <folder>]       its suite's folder below tests/ (e.g. protocol/first); added with the
#                            other suites, after every library, without touching tests/CMakeLists.txt
#     [FIXTURES <path>...]   files or folders its tests read at run time, copied by name into
#                            build/tests/fixtures/<Name>/ (the tests' working folder is build/tests)
#     [TEST_PLUGIN])         a plug-in that only tests load: built into build/tests beside them,
#                            with the program folder build/bin behind it on its RPATH
#
# Makes lib<Name>.so in the program folder build/bin (RPATH $ORIGIN), where the program loads
# plug-ins from. Every symbol must resolve at link time: a missing LINKS entry fails the build
# instead of the load on a user's machine.
function(velmora_add_plugin name)
  cmake_parse_arguments(ARG "TEST_PLUGIN" "TESTS" "SOURCES;LINKS;INCLUDES;FIXTURES" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velmora_add_plugin(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "velmora_add_plugin(${name}): no SOURCES")
  endif()
  if(NOT TARGET Tessel)
    message(FATAL_ERROR "velmora_add_plugin(${name}): plug-ins need libTessel.so (a Qt build)")
  endif()

  add_library(${name} SHARED ${ARG_SOURCES})
  if(NOT ARG_INCLUDES)
    set(ARG_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  target_link_libraries(${name} PUBLIC Tessel ${ARG_LINKS})
  # The static parts a library links (the feature-plug-in pattern, the panel shape, cores) stay
  # its own: exported, the first library loaded would lend its copy (and its globals) to every
  # later one, and a library unloaded first would take code the others still call.
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  if(ARG_TEST_PLUGIN)
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      INSTALL_RPATH "$ORIGIN;$ORIGIN/../bin")
  else()
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${VELMORA_BIN_DIR}
      INSTALL_RPATH "$ORIGIN")
  endif()

  if(ARG_TESTS)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/tests/${ARG_TESTS}/CMakeLists.txt)
      message(FATAL_ERROR "velmora_add_plugin(${name}): tests/${ARG_TESTS}/CMakeLists.txt does not exist")
    endif()
    set_property(GLOBAL APPEND PROPERTY VELMORA_PLUGIN_TESTS ${ARG_TESTS})
  endif()

  if(ARG_FIXTURES)
    set(dest ${CMAKE_BINARY_DIR}/tests/fixtures/${name})
    set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${dest})
    foreach(path IN LISTS ARG_FIXTURES)
      cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      if(IS_DIRECTORY ${path})
        cmake_path(GET path FILENAME leaf)
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${path} ${dest}/${leaf})
      elseif(EXISTS ${path})
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${path} ${dest})
      else()
        message(FATAL_ERROR "velmora_add_plugin(${name}): fixture ${path} does not exist")
      endif()
    endforeach()
    add_custom_target(${name}_fixtures ${commands} VERBATIM)
    add_dependencies(${name} ${name}_fixtures)
  endif()
endfunction()

# The suites that plug-ins declared with TESTS, in the order the plug-ins were added.
function(velmora_plugin_test_dirs out)
  get_property(dirs GLOBAL PROPERTY VELMORA_PLUGIN_TESTS)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()
