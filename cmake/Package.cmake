# The Debian package, made by CPack from what cmake/Install.cmake lays out (scripts/package).

set(TESTER_PACKAGE_MAINTAINER "Safety tester maintainers <maintainers@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tester)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${TESTER_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "control program of the electrical-safety comprehensive tester")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Control program of the electrical-safety comprehensive tester (安全性能综合测试仪).
Keeps the parameter groups of the tester, runs tests with live item results, stores the test
records in a database and an Excel workbook, sends them to an FTP server, and queries and prints
them. Comes with tester-sim, a simulated tester on a pseudo-terminal, transfer-decode, the
receiving side's decoder of transferred records, tester-verify, the checker of a record file's
seals, and tester-board, the quality board: every
station's tests live in a browser, read from the central database (its systemd unit is installed,
not enabled).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps. What it cannot see: the fonts that
# stand in for 宋体 and 华文细黑 and draw the digits of reports, and Qt's own Chinese words for
# the standard dialogs (without them the program runs with English buttons).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The quality board's config is laid out in /etc on installation and taken away on purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
