# Build speed: most of a translation unit's time here goes to Qt's and GoogleTest's headers,
# so they are precompiled once for the whole tree (one header for the program's code, one for
# the tests, shared by every target); ccache, where installed, keeps every object for the next
# build of the same tree (CI runs the suite twice and a packager's build on top).

option(KAVRILO_PCH "Precompile the Qt and GoogleTest headers" ON)
# The fuzzing build is clang's, with sanitizers of its own in every library: no shared header.
if(KAVRILO_FUZZ)
  set(KAVRILO_PCH OFF)
endif()

find_program(KAVRILO_CCACHE ccache)
if(KAVRILO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # pch_defines and time_macros: what ccache needs to cache objects built with a precompiled
  # header. base_dir makes paths relative and nohashdir leaves the build folder out of the
  # hash, so that two checkouts share one cache: with the folder in it a second checkout
  # rebuilt its precompiled header, whose bytes differ on every build, and then missed every
  # object that includes it. Debug information may then name the other checkout's folders.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${KAVRILO_CCACHE})
endif()

set(KAVRILO_PCH_HEADERS <vector> <string> <optional> <memory> <functional> <map> <chrono>
    <QtCore/QString> <QtCore/QStringList> <QtCore/QDateTime> <QtCore/QObject>
    <QtCore/QLocale> <QtCore/QByteArray> <QtCore/QFile>)

# kavrilo_pch(TARGET [TESTS]): TARGET compiles with the shared precompiled header, the tests'
# one (GoogleTest's headers too) with TESTS. The macros that differ between targets (a Qt
# module's, a setting's) appear in none of these headers, so one header serves them all.
function(kavrilo_pch Target)
  if(NOT KAVRILO_PCH)
    return()
  endif()
  cmake_parse_arguments(P "TESTS" "" "" ${ARGN})
  set(Shared kavrilo_pch_core)
  set(Headers ${KAVRILO_PCH_HEADERS})
  set(Libraries Qt6::Core)
  if(P_TESTS)
    set(Shared kavrilo_pch_tests)
    list(APPEND Headers <gtest/gtest.h> <gmock/gmock.h>)
    list(APPEND Libraries GTest::gtest GTest::gmock)
  endif()
  if(NOT TARGET ${Shared})
    add_library(${Shared} OBJECT ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
    target_link_libraries(${Shared} PRIVATE ${Libraries})
    target_precompile_headers(${Shared} PRIVATE ${Headers})
    set_target_properties(${Shared} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
  target_precompile_headers(${Target} REUSE_FROM ${Shared})
endfunction()

# A test build (scripts/test.sh, CI) trades what only a person at a debugger needs for time:
# each target compiles as a few unity files, so that the Qt and GoogleTest templates every test
# file instantiates are compiled once per target instead of once per file, and debug
# information is line tables only, which is what a sanitizer's or a crash's backtrace reads.
# Names in anonymous namespaces must then be unique within a target. The default build keeps
# one object per file, for an IDE's compile_commands.json and for the packager.
option(KAVRILO_TEST_BUILD "Unity files and line-table debug information, for a faster test build"
       OFF)
if(KAVRILO_TEST_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
  add_compile_options(-g1)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC warns of a test fixture in an anonymous namespace once the file is included by a
    # unity file rather than compiled as the main file: harmless here, and a false alarm.
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()
