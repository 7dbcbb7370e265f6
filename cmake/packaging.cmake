# A Debian package of what `cmake --install` puts in place: cd build && cpack -G DEB
set(KENNWERK_PACKAGE_MAINTAINER "Kennwerk developers <kennwerk@example.invalid>"
    CACHE STRING "Maintainer named in the Debian package (name <address>)")

# The copyright notice of LICENSE gives the years and the default holder; a build for another
# holder names it here, and the package's copyright file says so.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE kennwerk_notice LIMIT_COUNT 1
     REGEX "^Copyright \\(C\\) [0-9, -]+ .+\\. All rights reserved\\.$")
if(NOT kennwerk_notice MATCHES "^Copyright \\(C\\) ([0-9, -]+) (.+)\\. All rights reserved\\.$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (C) YEARS HOLDER. All rights reserved.'")
endif()
set(KENNWERK_COPYRIGHT_YEARS ${CMAKE_MATCH_1})
set(KENNWERK_COPYRIGHT_HOLDER "${CMAKE_MATCH_2}" CACHE STRING "Holder of the copyright in Kennwerk, named in the package")
# Debian's machine-readable form (DEP-5): Kennwerk's own terms and those of the libraries it links, as
# the about box names them (string 2003).
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The change log and the AppStream metainfo's releases come from the git history, so they are written
# at every build (the script leaves files that would not change alone).
set(KENNWERK_APPSTREAM_ID "invalid.example.kennwerk"
    CACHE STRING "AppStream component ID: the maker's domain name reversed, then kennwerk")
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/kennwerk.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/kennwerk.metainfo.xml.in @ONLY)
set(KENNWERK_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
set(KENNWERK_METAINFO ${PROJECT_BINARY_DIR}/packaging/${KENNWERK_APPSTREAM_ID}.metainfo.xml)
add_custom_target(kennwerk_release_history ALL
                  COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/release-history.sh ${PROJECT_SOURCE_DIR}
                          ${PROJECT_VERSION} ${KENNWERK_PACKAGE_MAINTAINER}
                          ${PROJECT_BINARY_DIR}/packaging/kennwerk.metainfo.xml.in ${KENNWERK_CHANGELOG} ${KENNWERK_METAINFO}
                  BYPRODUCTS ${KENNWERK_CHANGELOG} ${KENNWERK_METAINFO}
                  COMMENT "Writing the change log and the AppStream releases from the history"
                  VERBATIM)
install(FILES ${KENNWERK_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${KENNWERK_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME kennwerk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${KENNWERK_COPYRIGHT_HOLDER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Charging profile editor for ZLT5 battery chargers")
# Debian's long description: lines of at most 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Kennwerk edits charging profiles for the ZLT5 family of mains battery chargers"
       "and programs them into a charger over an RS-232 line: battery settings,"
       "operation mode, shutdown limits and seven charging sections, kept in .pfl"
       "files, sent to a charger or read back, and printed as a data sheet."
       "kennwerk-cli does the same work without windows, for production lines and"
       "scripted checks.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kennwerk)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KENNWERK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries come from dpkg-shlibdeps. The platform plugins the window needs (xcb for X11 and
# XWayland, offscreen) come with libqt6gui6, which shlibdeps names; qt6-qpa-plugins adds only VNC
# and a touch input plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The results database's drivers are plugins too, which no library names: SQLite for the default
# results.sqlite, PostgreSQL only for a line of stations that shares one database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
# Qt's German texts, for its own dialogs (file, print, the standard buttons) when the window speaks
# German; without them those stay English (app/program_language.cpp).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The menu, MIME and icon caches are refreshed by the triggers of desktop-file-utils,
# shared-mime-info and the icon theme, so the package needs no scripts of its own.

include(CPack)
