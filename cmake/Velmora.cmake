# Shared build settings and helpers for every target of the project.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# Several work trees and the presets compile the same sources: share the objects. ccache takes
# a unit compiled with a precompiled header only when it may be sloppy about the header's defines
# and time macros: those two are added to the user's own sloppiness for this build's compiles
# alone (through the environment of each compile), no ccache.conf is written.
find_program(VELMORA_CCACHE ccache)
find_program(VELMORA_ENV env)
if(VELMORA_CCACHE AND VELMORA_ENV AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  execute_process(COMMAND ${VELMORA_CCACHE} --get-config sloppiness OUTPUT_VARIABLE sloppiness
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "," ";" sloppiness "${sloppiness}")
  list(APPEND sloppiness pch_defines time_macros)
  list(REMOVE_ITEM sloppiness "")
  list(REMOVE_DUPLICATES sloppiness)
  list(JOIN sloppiness "," sloppiness)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELMORA_ENV} CCACHE_SLOPPINESS=${sloppiness} ${VELMORA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# A configuration links some 130 programs and libraries against Qt, most of them test programs:
# mold links them in two thirds of the default linker's time. Taken when installed
# (scripts/packages.d lists it) and the compiler accepts it; otherwise, or with VELMORA_MOLD=OFF,
# the default linker.
option(VELMORA_MOLD "Link with mold when it is installed" ON)
if(VELMORA_MOLD)
  find_program(VELMORA_MOLD_PROGRAM NAMES ld.mold)
  if(VELMORA_MOLD_PROGRAM)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=mold VELMORA_LINKS_WITH_MOLD)
    if(VELMORA_LINKS_WITH_MOLD)
      add_link_options(-fuse-ld=mold)
    endif()
  endif()
endif()

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELMORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # GCC notes that TSan cannot follow std::atomic_thread_fence, which Asio's headers use: a remark
  # on the tool, not on the code, and one that -Werror must not turn into a failed build.
  add_compile_options(-Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()

if(VELMORA_WITH_QT)
  set(CMAKE_AUTOMOC ON)
  find_package(Qt6 REQUIRED COMPONENTS Core Network Gui Widgets)
endif()

find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# velmora_add_subdirs(<dir>...): adds each listed sub-folder in order. A listed folder without a
# CMakeLists.txt is a configure error: a misspelt name must not drop a library silently.
function(velmora_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt does not exist")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# The older name of velmora_add_subdirs, with the same check.
function(velmora_add_existing_subdirs)
  velmora_add_subdirs(${ARGN})
endfunction()

# velmora_add_all_subdirs([FIRST <dir>...]): adds every immediate sub-folder in name order (a folder
# of plug-ins, one library each); the FIRST folders, when present, go before the others because
# the rest link what they build. A sub-folder without a CMakeLists.txt is a configure error.
function(velmora_add_all_subdirs)
  cmake_parse_arguments(arg "" "" "FIRST" ${ARGN})
  foreach(dir IN LISTS arg_FIRST)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      velmora_add_subdirs(${dir})
    endif()
  endforeach()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND NOT dir MATCHES "^\\." AND NOT dir IN_LIST arg_FIRST)
      velmora_add_subdirs(${dir})
    endif()
  endforeach()
endfunction()

# velmora_collect_targets(<dir> <list>): appends to <list> every target defined in <dir> and its
# sub-folders (for checks and settings that run once all folders are added).
function(velmora_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(all ${${out}} ${targets})
  foreach(sub IN LISTS subdirs)
    velmora_collect_targets(${sub} all)
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# velmora_qt_free(<target>...): the targets must not see Qt: no Qt header folder or define when
# they compile, no Qt library when they link. Checked on the build by tests/layers.
function(velmora_qt_free)
  set_property(GLOBAL APPEND PROPERTY VELMORA_QT_FREE_TARGETS ${ARGN})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VelmoraPlugin.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/VelmoraPch.cmake)

# The test programs' own units build for a short compile, not for speed or for stepping through
# them: -O0 in place of the default configuration's -O2, and line tables only (-g1) in place of
# full debug information, so a failure's, a debugger's or a sanitizer's stack still shows file and
# line. Together they more than halve the compile of a test unit, the larger part of every build
# (-O0 compiled a sample of test units in 185 s of processor time, -Og in 239, -O2 -g in 482). The code
# under test (every library and program outside tests/) keeps its configuration's flags; the
# benchmarks and the release preset are untouched.
set(VELMORA_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O0> $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)

# Whether <target> is test code: defined below tests/ (the fuzz targets aside, which build as the
# code they steer by) and linking GoogleTest.
function(velmora_is_test_target target out)
  set(${out} FALSE PARENT_SCOPE)
  get_target_property(dir ${target} SOURCE_DIR)
  set(tests_dir ${PROJECT_SOURCE_DIR}/tests)
  set(fuzz_dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
  cmake_path(IS_PREFIX tests_dir "${dir}" NORMALIZE in_tests)
  cmake_path(IS_PREFIX fuzz_dir "${dir}" NORMALIZE in_fuzz)
  if(NOT in_tests OR in_fuzz)
    return()
  endif()
  velmora_links_transitively(${target} GTest::gtest gtest)
  set(${out} ${gtest} PARENT_SCOPE)
endfunction()

# Run at the end of the top folder, when every target and its links are known.
function(velmora_apply_test_options)
  set(targets "")
  velmora_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(imported ${t} IMPORTED)
    if(imported OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    velmora_is_test_target(${t} test)
    if(test)
      target_compile_options(${t} PRIVATE ${VELMORA_TEST_COMPILE_OPTIONS})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_apply_test_options)


# velmora_add_gtest(<name> SOURCES ... LIBS ... [THREADED] [COST n] [LOCK name]): one GoogleTest executable
# registered with CTest. THREADED marks a suite whose code runs threads of its own: it is built by
# the target `threaded_tests` and its tests carry the label `threaded`, which the `tsan` presets
# build and run. COST (seconds, roughly) makes a parallel ctest start the suite's tests before the
# quick ones when it has no timings of its own yet (a fresh build folder, as in CI), so that the
# slowest tests do not start last and run on alone; a folder of slow suites may set
# VELMORA_TEST_COST for all of them. LOCK: tests that share something only one may use at a time
# are not started side by side, so none spends its timeout waiting for the others.
function(velmora_add_gtest name)
  cmake_parse_arguments(ARG "THREADED" "COST;LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Every suite gets the shared test support (tests/support) and the sanitizers' options.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport testsupportsan GTest::gtest GTest::gmock
                        GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(NOT ARG_COST AND VELMORA_TEST_COST)
    set(ARG_COST ${VELMORA_TEST_COST})
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(ARG_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_THREADED)
    list(APPEND properties LABELS threaded)
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# velmora_add_bench(<name> SOURCES ... LIBS ...): one Google Benchmark executable.
function(velmora_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Compiles a library of the project, and every library of the project it links, with the fuzzer's
# coverage and the sanitizers: a fuzz target steers by the coverage of the code it tests, and
# code built without it is invisible to it. Libraries from outside (imported) are left as they are.
function(velmora_instrument_for_fuzz lib)
  if(NOT TARGET ${lib})
    return()
  endif()
  get_target_property(imported ${lib} IMPORTED)
  get_target_property(type ${lib} TYPE)
  if(imported OR type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(done ${lib} VELMORA_FUZZ_INSTRUMENTED)
  if(done)
    return()
  endif()
  set_target_properties(${lib} PROPERTIES VELMORA_FUZZ_INSTRUMENTED ON)
  get_target_property(opts ${lib} COMPILE_OPTIONS)
  if(NOT opts OR NOT "${opts}" MATCHES "fuzzer-no-link")
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
  get_target_property(deps ${lib} LINK_LIBRARIES)
  if(deps)
    foreach(dep IN LISTS deps)
      velmora_instrument_for_fuzz(${dep})
    endforeach()
  endif()
endfunction()

# velmora_add_fuzzer(<name> SOURCES ... LIBS ... [CORPUS dir] [DICT file]): a libFuzzer target,
# also run briefly by CTest over its seed corpus so that a crash on a known input fails the test
# run. Every library of the project it links is instrumented (velmora_instrument_for_fuzz). DICT
# names the dictionary of the format's markers (tests/fuzz/dictionaries/), given to every run.
function(velmora_add_fuzzer name)
  cmake_parse_arguments(ARG "" "DICT" "SOURCES;LIBS;CORPUS" ${ARGN})
  foreach(lib IN LISTS ARG_LIBS)
    velmora_instrument_for_fuzz(${lib})
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(TARGET fuzz_targets)
    add_dependencies(fuzz_targets ${name})
  endif()
  # New inputs go to a scratch folder in the build tree (libFuzzer writes into the first
  # folder it is given); the seed corpus in the source tree is only read.
  set(scratch ${CMAKE_BINARY_DIR}/fuzz/corpus-${name})
  file(MAKE_DIRECTORY ${scratch})
  set(dict "")
  if(ARG_DICT)
    set(dict -dict=${ARG_DICT})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${name} -runs=20000 -max_total_time=20 -max_len=65536 -seed=1 ${dict} ${scratch} ${ARG_CORPUS})
endfunction()

# Includes every <part>.cmake of the current folder in name order, so that several
# libraries (or test suites) of one folder are each described in a file of their own.
macro(velmora_include_parts)
  file(GLOB _velmora_parts ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _velmora_parts)
  foreach(_part IN LISTS _velmora_parts)
    include(${_part})
  endforeach()
endmacro()
