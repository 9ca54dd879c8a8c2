# The Debian package: `cpack -G DEB` in the build tree writes
# kakeru_<version>_<arch>.deb, laid out as Debian lays out a game: the
# program in /usr/games, its private library in /usr/lib/<multiarch>/kakeru,
# the copyright file and changelog in /usr/share/doc/kakeru, a manual page.
# It has no maintainer scripts and no conffiles, so removing it leaves
# nothing behind to purge.

set(KAKERU_DEBIAN_MAINTAINER "The KAKERU developers <kakeru@users.noreply.github.com>"
  CACHE STRING "Maintainer named in the Debian package")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME kakeru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KAKERU_DEBIAN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "speed quiz on the multiplication tables")
# Debian shows the long description line by line, as written here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A Japanese speed quiz on the multiplication tables for one player at the"
  "keyboard. A game lasts 30 seconds, and each question must be answered"
  "within 5, 4 or 3 seconds depending on the level. A chime marks a right"
  "answer and a buzz a wrong or missed one.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries both programs link (Qt 6 Widgets for
# KAKERU, SDL2 for libchime). The fonts are no link dependency: the window
# asks fontconfig for IPAGothic, so the font package is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
# Without it Qt runs on Wayland desktops through XWayland; it would pull in
# Qt Quick and a compositor, so it is only suggested.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The same source gives the same package, byte for byte: every time stamp in
# it is the last commit's (SOURCE_DATE_EPOCH), unless one is given already.
set(CPACK_KAKERU_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)

include(CPack)
