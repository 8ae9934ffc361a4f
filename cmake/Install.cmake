# What `cmake --install` lays out under the prefix, as a Debian system expects: the programs in
# bin/, the shipped files in share/tester/ (read by the programs, never written), the desktop
# entry and the icons in the freedesktop places.

# The programs find the shipped files as ../share/tester from their own folder, in the build
# tree as in an installation; the two places below rely on the build keeping that relation.
file(RELATIVE_PATH shipped_from_programs ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${TESTER_SHIPPED_DIR})
if(NOT shipped_from_programs STREQUAL "../share/tester")
  message(FATAL_ERROR "The shipped files must lie in ../share/tester from the programs' folder, "
                      "as they will when installed, not in ${shipped_from_programs}")
endif()

install(TARGETS tester tester-sim transfer-decode tester-verify tester-board RUNTIME DESTINATION bin)
# The quality board's service (installed, never enabled by the package) and its config, which the
# package's postinst lays out as /etc/tester-board/tester-board.conf (mode 600) when it is missing.
install(FILES ${PROJECT_SOURCE_DIR}/data/tester-board.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/data/tester-board.conf DESTINATION share/tester-board)
# Everything the build made for shipping: the databases, the templates and the guide, and any
# file added to them later without another rule here.
install(DIRECTORY ${TESTER_SHIPPED_DIR}/ DESTINATION share/tester
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The central database's schema and roles, for the factory's database owner to run; kept apart
# from share/tester, which seeds the stations' data folders.
install(FILES ${PROJECT_SOURCE_DIR}/data/central.sql DESTINATION share/doc/tester)
install(FILES ${PROJECT_SOURCE_DIR}/data/tester.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/tester.svg DESTINATION share/icons/hicolor/scalable/apps)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor/ DESTINATION share/icons/hicolor)
