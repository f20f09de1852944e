# Precompiled headers for the Qt build: nearly every unit of a library, plug-in, program or test
# that uses Qt Widgets spends most of its compile parsing the same Qt and standard headers (and
# GoogleTest in the suites). Two donor targets precompile them once per configuration, one for the
# libraries and programs, one for the test programs; every such target reuses one of them, so no
# CMakeLists.txt has to name them. The donors are compiled the way their users are (-fPIC, the
# configuration's sanitizers): GCC refuses a precompiled header made with other code-generation
# options, and -Winvalid-pch (which CMake adds) says so.
# VELMORA_PCH=OFF builds without them (to check that every unit includes what it uses).
option(VELMORA_PCH "Precompile the common Qt, standard and GoogleTest headers" ON)

set(VELMORA_PCH_STD <algorithm> <atomic> <chrono> <cstdint> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view> <thread> <vector>)
set(VELMORA_PCH_QT <QAction> <QApplication> <QComboBox> <QDateTime> <QDialog> <QDir> <QFile>
    <QHBoxLayout> <QHeaderView> <QImage> <QLabel> <QLineEdit> <QMdiArea> <QMouseEvent> <QPainter>
    <QPointer> <QProcess> <QPushButton> <QSortFilterProxyModel> <QString> <QTableView> <QThread> <QTimer> <QVBoxLayout> <QWidget>)
set(VELMORA_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# Whether <target> compiles against <wanted>: links it, directly or through what its libraries
# pass on to their users.
function(velmora_links_transitively target wanted out)
  set(seen "")
  set(todo ${target})
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL wanted)
      set(found TRUE)
      break()
    endif()
    get_target_property(type ${t} TYPE)
    set(props INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND t STREQUAL target)
      list(APPEND props LINK_LIBRARIES)
    endif()
    foreach(prop IN LISTS props)
      get_target_property(deps ${t} ${prop})
      # $<LINK_ONLY:x> links x without its headers: it does not reach the compile.
      foreach(d IN LISTS deps)
        if(TARGET "${d}")
          get_target_property(alias ${d} ALIASED_TARGET)
          if(alias)
            set(d ${alias})
          endif()
          list(APPEND todo ${d})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# AUTOMOC compiles a mocs_compilation.cpp into every target, most of them (the test programs')
# with nothing in it; loading the precompiled header alone takes that unit two seconds, and a
# tenth of a cold build went there. Such a unit skips the header. AUTOMOC fills the file with the
# moc output of the headers it finds (those among the sources, and each source's header of the same
# name) that declare a Q_OBJECT, Q_GADGET or Q_NAMESPACE; a target with none has an empty one.
# A guess that misses still builds the unit, only without the header.
function(velmora_skip_pch_for_empty_moc target)
  get_target_property(automoc ${target} AUTOMOC)
  if(NOT automoc)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
    cmake_path(REMOVE_EXTENSION source LAST_ONLY OUTPUT_VARIABLE stem)
    foreach(header ${source} ${stem}.h ${stem}.hpp ${stem}_p.h)
      if(header MATCHES "\\.(h|hpp)$" AND EXISTS ${header})
        file(STRINGS ${header} declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(declares)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Run at the end of the top folder, when every target and its links are known.
function(velmora_apply_pch)
  set(empty ${CMAKE_BINARY_DIR}/pch/empty.cpp)
  file(WRITE ${empty} "")
  # GCC refuses a precompiled header when a macro defined for it is not defined for its user: the
  # donors take the Qt headers' folders but none of the QT_<module>_LIB macros that differ from one
  # user to the next (no Qt header reads them), only what every user has: QT_NO_DEBUG as Qt sets
  # it, and GoogleTest's own macros for the test programs.
  set(qt_dirs "")
  foreach(module Core Gui Widgets)
    list(APPEND qt_dirs $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  add_library(velmora_pch_qt OBJECT ${empty})
  target_include_directories(velmora_pch_qt SYSTEM PRIVATE ${qt_dirs})
  target_compile_definitions(velmora_pch_qt PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  target_precompile_headers(velmora_pch_qt PRIVATE ${VELMORA_PCH_STD} ${VELMORA_PCH_QT})
  set(donors velmora_pch_qt)
  if(TARGET GTest::gtest)
    add_library(velmora_pch_qttest OBJECT ${empty})
    target_include_directories(velmora_pch_qttest SYSTEM PRIVATE ${qt_dirs}
                               $<TARGET_PROPERTY:GTest::gtest,INTERFACE_INCLUDE_DIRECTORIES>
                               $<TARGET_PROPERTY:GTest::gmock,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(velmora_pch_qttest PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>
                               $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_DEFINITIONS>)
    # (GoogleTest's package passes its GTEST_HAS_PTHREAD as a compile option.)
    target_compile_options(velmora_pch_qttest PRIVATE $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_OPTIONS>)
    target_precompile_headers(velmora_pch_qttest PRIVATE ${VELMORA_PCH_STD} ${VELMORA_PCH_QT} ${VELMORA_PCH_TEST})
    # Made for the test programs' units, so with their options (cmake/Velmora.cmake).
    target_compile_options(velmora_pch_qttest PRIVATE ${VELMORA_TEST_COMPILE_OPTIONS})
    list(APPEND donors velmora_pch_qttest)
  endif()
  set_target_properties(${donors} PROPERTIES EXCLUDE_FROM_ALL ON AUTOMOC OFF)

  get_property(qt_free GLOBAL PROPERTY VELMORA_QT_FREE_TARGETS)
  set(targets "")
  velmora_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(t IN_LIST donors OR t IN_LIST qt_free OR own OR reused
       OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    velmora_links_transitively(${t} Qt6::Widgets widgets)
    if(NOT widgets)
      continue()
    endif()
    # GCC 12 reports -Warray-bounds and -Wstringop-overflow inside libstdc++'s own string code
    # (GCC bugs 105329, 105651; gone in GCC 13) in more places once that code comes from a
    # precompiled header: for these targets and that compiler, the two stay off.
    target_compile_options(${t} PRIVATE
      $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds;-Wno-stringop-overflow>)
    velmora_is_test_target(${t} test)
    if(test AND TARGET velmora_pch_qttest)
      target_precompile_headers(${t} REUSE_FROM velmora_pch_qttest)
    else()
      target_precompile_headers(${t} REUSE_FROM velmora_pch_qt)
    endif()
    velmora_skip_pch_for_empty_moc(${t})
  endforeach()
endfunction()

if(VELMORA_PCH AND VELMORA_WITH_QT AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_apply_pch)
endif()
