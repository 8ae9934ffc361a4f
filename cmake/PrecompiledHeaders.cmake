# Every translation unit of a library reads much the same Qt and standard headers, which cost more
# to parse than the file's own code. Each library of several files therefore parses them once, into
# a precompiled header of its own (flags and definitions always match its files); a library that
# links the widgets directly precompiles the common widgets as well. Test programs are built in
# unity batches instead (cmake/TesterTesting.cmake), where the headers are parsed once a batch.
# The header is forced into every file of the library, so a missing include shows only in a build
# without precompiled headers: ccache builds (below) keep that check.

set(tester_precompiled_core
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QList> <QObject> <QString> <QStringList>
  <QVariant> <QVector>
  <algorithm> <array> <functional> <memory> <optional> <string> <utility> <vector>)
set(tester_precompiled_widgets <QLabel> <QLineEdit> <QPushButton> <QWidget>)

# Libraries of at least this many files get a precompiled header. Making one costs about three
# plain compilations (it is written out whole, debug information and all) and saves about half of
# each compilation that uses it, so smaller libraries would gain little or lose.
set(tester_precompiled_least_files 8)

function(tester_precompile_target target)
  get_target_property(type ${target} TYPE)
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT type STREQUAL "STATIC_LIBRARY" OR unity)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources files)
  if(files LESS tester_precompiled_least_files)
    return()
  endif()
  set(headers ${tester_precompiled_core})
  get_target_property(links ${target} LINK_LIBRARIES)
  if(links AND "Qt6::Widgets" IN_LIST links)
    list(APPEND headers ${tester_precompiled_widgets})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Every library defined in `directory` and the folders below it.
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
