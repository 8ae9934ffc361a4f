cmake_minimum_required(VERSION 3.25)

# Run at every build (cmake -P): writes the header that holds the version the programs report.
# The header is rewritten only when the text changes, so a build without a new commit compiles
# nothing again.
#   SOURCE_DIR       the source tree, asked for its git description
#   PROJECT_VERSION  the version when there is no git description (a source tarball)
#   OUTPUT           the header to write
execute_process(
  COMMAND git describe --tags --long --always --dirty
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE described
  RESULT_VARIABLE failed
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(failed OR described STREQUAL "")
  set(version ${PROJECT_VERSION})
elseif(described MATCHES "^v?([0-9][^-]*)-0-g[0-9a-f]+(-dirty)?$")
  # Built at a release tag: "1.1", or "1.1-dirty" with changes not committed.
  set(version "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
elseif(described MATCHES "^v?([0-9][^-]*)-([0-9]+-g[0-9a-f]+(-dirty)?)$")
  # Commits after a release tag: "1.1-4-g1a2b3c4".
  set(version "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}")
else()
  # No release tag yet: the commit alone (git's abbreviated name), after the project's version.
  set(version "${PROJECT_VERSION}-g${described}")
endif()
file(CONFIGURE OUTPUT ${OUTPUT}
  CONTENT "#pragma once\n\n#define TESTER_BUILD_VERSION \"@version@\"\n"
  @ONLY)
