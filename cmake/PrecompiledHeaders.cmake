# Every file of this program reads much the same Qt and standard headers (and every test file
# gtest's as well), which cost more to parse than the file's own code. They are parsed once for
# the whole build, into two precompiled headers that every target reuses: one for the libraries,
# tools and benchmarks, one with gtest and gmock for the targets that link gtest.
#
# GCC takes a precompiled header only where every macro defined when it was made is defined the
# same way (-Winvalid-pch, an error here, says when not); so each is made by a small target that
# defines no more than Qt Core (and gtest) do, which every target that reuses it defines too.
# Widgets stay out, so that the logic's files see no widget they did not include.
#
# The header is forced into every file, so a missing include shows only in a build without them:
# ccache builds, which cache whole compilations and which precompiled headers would defeat, keep
# that check (see CMakeLists.txt).

set(tester_precompiled_core
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QList> <QObject> <QString> <QStringList>
  <QVariant> <QVector>
  <algorithm> <array> <functional> <memory> <optional> <string> <utility> <vector>)

# The two makers, defined where the build ends so that they see Qt and gtest.
function(tester_precompiled_makers)
  add_library(precompiled_core OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledCore.cpp)
  target_link_libraries(precompiled_core PRIVATE Qt6::Core)
  target_precompile_headers(precompiled_core PRIVATE ${tester_precompiled_core})

  add_library(precompiled_tests OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledCore.cpp)
  target_link_libraries(precompiled_tests PRIVATE Qt6::Core GTest::gtest GTest::gmock)
  target_precompile_headers(precompiled_tests PRIVATE ${tester_precompiled_core}
    <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

function(tester_precompile_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(links ${target} LINK_LIBRARIES)
  if(links AND "GTest::gtest" IN_LIST links)
    target_precompile_headers(${target} REUSE_FROM precompiled_tests)
  else()
    target_precompile_headers(${target} REUSE_FROM precompiled_core)
  endif()
endfunction()

# Every library and program defined in `directory` and the folders below it.
function(tester_precompile_headers directory)
  get_directory_property(targets DIRECTORY ${directory} BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    tester_precompile_target(${target})
  endforeach()
  get_directory_property(folders DIRECTORY ${directory} SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    tester_precompile_headers(${folder})
  endforeach()
endfunction()
