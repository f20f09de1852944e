# The recipe of a plug-in library: every plug-in (protocol, chart, feature, panel, and the
# plug-ins that only tests load) is one call, so that each lands in the same place with the same
# link rules.
#
# velmora_add_plugin(<Name>
#     SOURCES <file>...      its units; a Qt-free core of the plug-in (velmora_add_plugin_core)
#                            goes in as $<TARGET_OBJECTS:<core>>, one copy only here, and lends the
#                            plug-in its header folder
#     [LINKS <target>...]    what it links besides libTessel.so, which every plug-in links;
#                            public, so its tests get them too
#     [INCLUDES <dir>...]    public header folders (default: the folder of the call)
#     [TESTS <folder>]       its suite's folder below tests/ (e.g. protocol/first); added with the
#                            other suites, after every library, without touching tests/CMakeLists.txt
#     [FIXTURES <path>...]   files or folders its tests read at run time, copied by name into
#                            build/tests/fixtures/<Name>/ (the tests' working folder is build/tests)
#     [SKINS <path>...]      files or folders it reads from the program folder's skins/ (pictures,
#                            page templates), copied by name into skins/ beside the library at
#                            every build
#     [WEBENGINE]            it needs Qt WebEngine, for web views of its own or through
#                            libNimbrel.so's: where Qt WebEngine is not installed it is left out,
#                            with its tests, and configure says so. The one test for Qt WebEngine
#                            a plug-in has; LINKS still names Qt6::WebEngineWidgets when its own
#                            units use it
#     [TEST_PLUGIN])         a plug-in that only tests load: built into build/tests beside them,
#                            with the program folder build/bin behind it on its RPATH
#
# Makes lib<Name>.so in the program folder build/bin (RPATH $ORIGIN), where the program loads
# plug-ins from. Every symbol must resolve at link time: a missing LINKS entry fails the build
# instead of the load on a user's machine.
function(velmora_add_plugin name)
  velmora_parse_recipe(velmora_add_plugin "TEST_PLUGIN;WEBENGINE" "TESTS"
                       "SOURCES;LINKS;INCLUDES;FIXTURES;SKINS" ${ARGN})
  if(NOT TARGET Tessel)
    message(FATAL_ERROR "velmora_add_plugin(${name}): plug-ins need libTessel.so (a Qt build)")
  endif()
  if(ARG_WEBENGINE)
    find_package(Qt6 QUIET COMPONENTS WebEngineWidgets)
    if(NOT TARGET Qt6::WebEngineWidgets)
      message(STATUS "Qt WebEngine not found: no lib${name}.so")
      return()
    endif()
  endif()

  add_library(${name} SHARED ${ARG_SOURCES})
  if(NOT ARG_INCLUDES)
    set(ARG_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  # The plug-in carries the code of the cores it takes in, so whoever links it sees their headers.
  foreach(source IN LISTS ARG_SOURCES)
    if(source MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
      get_target_property(core_file ${CMAKE_MATCH_1} VELMORA_CORE_FILE)
      if(core_file)
        cmake_path(GET core_file PARENT_PATH core_dir)
        target_include_directories(${name} PUBLIC ${core_dir})
      endif()
    endif()
  endforeach()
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
    velmora_copy_by_name(${name} fixtures ${CMAKE_BINARY_DIR}/tests/fixtures/${name} ${ARG_FIXTURES})
  endif()
  if(ARG_SKINS)
    get_target_property(library_dir ${name} LIBRARY_OUTPUT_DIRECTORY)
    velmora_copy_by_name(${name} skins ${library_dir}/skins ${ARG_SKINS})
  endif()
endfunction()

# The Qt-free core of a plug-in: the part that also builds where there is no Qt (the fuzzing
# build, whose targets include the core's file) and that its tests and benchmarks use without
# windows. Described in a file of its own (<core>.cmake, or the plug-in folder's CMakeLists.txt
# when nothing else includes it), which may be included more than once.
#
# velmora_add_plugin_core(<core>
#     SOURCES <file>...      its units, relative to the file of the call
#     [OBJECT]               object files only, for a core whose code reaches programs only inside
#                            its plug-in (default: a static archive, which tests and benchmarks may
#                            link on their own)
#     [PARTS <target>...]    the parts of libTessel.so it uses (platform, config, marketdata,
#                            wire): with Qt it takes their code from libTessel.so, never a second
#                            copy, and their headers only; where there is no libTessel.so it links
#                            the parts themselves
#     [LINKS <target>...])   what it links in every build: other cores it builds on, or a part's
#                            own archive when only the core's tests and tools link the core's
#                            archive (chartcore)
#
# Its header folder is the folder of the file. It is Qt-free (velmora_qt_free, checked on the
# build by tests/layers); in the fuzzing build it is compiled with the fuzzer's coverage and the
# sanitizers. Its plug-in takes it in as $<TARGET_OBJECTS:<core>>.
function(velmora_add_plugin_core name)
  velmora_parse_recipe(velmora_add_plugin_core "OBJECT" "" "SOURCES;PARTS;LINKS" ${ARGN})
  if(TARGET ${name})
    get_target_property(described_in ${name} VELMORA_CORE_FILE)
    if(described_in STREQUAL CMAKE_CURRENT_LIST_FILE)
      return()  # its file included again, by another fuzz target
    endif()
    message(FATAL_ERROR "velmora_add_plugin_core(${name}): a target of that name exists already")
  endif()
  if(TARGET Tessel)
    get_target_property(tessel_parts Tessel VELMORA_PARTS)
    foreach(part IN LISTS ARG_PARTS)
      if(NOT part IN_LIST tessel_parts)
        message(FATAL_ERROR "velmora_add_plugin_core(${name}): ${part} is not a part of libTessel.so")
      endif()
    endforeach()
  endif()

  set(sources)
  foreach(source IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    list(APPEND sources ${source})
  endforeach()
  if(ARG_OBJECT)
    add_library(${name} OBJECT ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    AUTOMOC OFF
    VELMORA_CORE_FILE ${CMAKE_CURRENT_LIST_FILE})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_compile_features(${name} PUBLIC cxx_std_20)
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_PARTS AND TARGET Tessel)
    # The parts' code from libTessel.so, but only their headers: not Qt's, which libTessel.so
    # hands to whatever links it.
    target_link_libraries(${name} PUBLIC $<LINK_ONLY:Tessel>)
    foreach(part IN LISTS ARG_PARTS)
      target_include_directories(${name} PUBLIC $<TARGET_PROPERTY:${part},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${name} PUBLIC $<TARGET_PROPERTY:${part},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
  elseif(ARG_PARTS)
    target_link_libraries(${name} PUBLIC ${ARG_PARTS})
  endif()
  velmora_qt_free(${name})
  if(VELMORA_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
endfunction()

# The arguments of a recipe call (function fn, target ${name}) as ARG_...: unknown ones and a call
# without SOURCES are configure errors.
macro(velmora_parse_recipe fn options one_value multi_value)
  cmake_parse_arguments(ARG "${options}" "${one_value}" "${multi_value}" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${fn}(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "${fn}(${name}): no SOURCES")
  endif()
endmacro()

# velmora_copy_by_name(<Name> <what> <dest> <path>...): copies each file or folder (relative to
# the folder of the call) by name into dest at every build of lib<Name>.so (target <Name>_<what>).
function(velmora_copy_by_name name what dest)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${dest})
  foreach(path IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(IS_DIRECTORY ${path})
      cmake_path(GET path FILENAME leaf)
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${path} ${dest}/${leaf})
    elseif(EXISTS ${path})
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${path} ${dest})
    else()
      message(FATAL_ERROR "velmora_add_plugin(${name}): ${path} (${what}) does not exist")
    endif()
  endforeach()
  add_custom_target(${name}_${what} ${commands} VERBATIM)
  add_dependencies(${name} ${name}_${what})
endfunction()

# The suites that plug-ins declared with TESTS, in the order the plug-ins were added.
function(velmora_plugin_test_dirs out)
  get_property(dirs GLOBAL PROPERTY VELMORA_PLUGIN_TESTS)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()
