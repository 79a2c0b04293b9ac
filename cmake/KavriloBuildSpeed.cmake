# Build speed: most of a translation unit's time here goes to Qt's and GoogleTest's headers,
# so they are precompiled once per target; ccache, where installed, keeps every object for
# the next build of the same tree (CI runs the suite twice and a packager's build on top).

option(KAVRILO_PCH "Precompile the Qt and GoogleTest headers" ON)

find_program(KAVRILO_CCACHE ccache)
if(KAVRILO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # pch_defines and time_macros: what ccache needs to cache objects built with a precompiled
  # header; base_dir makes paths relative, so that two checkouts share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${KAVRILO_CCACHE})
endif()

set(KAVRILO_PCH_QT <QtCore/QString> <QtCore/QStringList> <QtCore/QDateTime> <QtCore/QObject>
    <QtCore/QLocale> <QtCore/QByteArray> <QtCore/QFile>)
set(KAVRILO_PCH_STD <vector> <string> <optional> <memory> <functional> <map> <chrono>)

# kavrilo_pch(TARGET [HEADER...]): the standard library's and Qt Core's headers, and HEADERs.
function(kavrilo_pch Target)
  if(KAVRILO_PCH)
    target_precompile_headers(${Target} PRIVATE ${KAVRILO_PCH_STD} ${KAVRILO_PCH_QT} ${ARGN})
  endif()
endfunction()
