# A Debian package of what `cmake --install` puts in place: cd build && cpack -G DEB
set(KENNWERK_PACKAGE_MAINTAINER "Kennwerk developers <kennwerk@example.invalid>"
    CACHE STRING "Maintainer named in the Debian package (name <address>)")

set(CPACK_PACKAGE_NAME kennwerk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kennwerk developers")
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
# The libraries come from dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so no
# library names them, and without them the window cannot open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The menu, MIME and icon caches are refreshed by the triggers of desktop-file-utils,
# shared-mime-info and the icon theme, so the package needs no scripts of its own.

include(CPack)
