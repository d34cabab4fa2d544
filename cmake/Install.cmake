# Installing like a desktop program: the program, its manual page, its menu
# entry, its icon in the hicolor theme, its AppStream metainfo and the
# copyright and changelog; and a Debian package through CPack from the same
# rules.
#
#   cmake --install build --prefix /usr/local   # program in /usr/local/games
#   cd build && cpack                           # vexmoor_<version>_<arch>.deb
include(GNUInstallDirs)

set(VEXMOOR_APP_ID org.vexmoor.Vexmoor)
set(VEXMOOR_MAINTAINER "Vexmoor Developers <developers@vexmoor.org>")
# A game goes beside the other games, not into bin/: /usr/games in the
# package, <prefix>/games otherwise.
set(VEXMOOR_INSTALL_GAMESDIR games CACHE PATH
  "Where the program is installed, relative to the prefix or absolute")
set(vexmoor_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(vexmoor_staged ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The changelog's trailer wants the release date in the form of RFC 2822.
execute_process(COMMAND date -u -R -d "${VEXMOOR_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE VEXMOOR_RELEASE_DATE_RFC2822
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The manual page in English and, beside it, in Dutch.
foreach(file IN ITEMS ${VEXMOOR_APP_ID}.metainfo.xml vexmoor.6 vexmoor.nl.6 copyright changelog)
  configure_file(${vexmoor_packaging}/${file}.in ${vexmoor_staged}/${file} @ONLY)
endforeach()

# Debian wants the manual page and the changelog compressed, reproducibly
# (no name or time stamp in the gzip header).
set(vexmoor_compressed)
foreach(file IN ITEMS vexmoor.6 vexmoor.nl.6 changelog)
  add_custom_command(OUTPUT ${vexmoor_staged}/${file}.gz
    COMMAND gzip -9 -n -c ${vexmoor_staged}/${file} > ${vexmoor_staged}/${file}.gz
    DEPENDS ${vexmoor_staged}/${file}
    VERBATIM)
  list(APPEND vexmoor_compressed ${vexmoor_staged}/${file}.gz)
endforeach()
add_custom_target(vexmoor_packaging_files ALL DEPENDS ${vexmoor_compressed})

install(TARGETS vexmoor RUNTIME DESTINATION ${VEXMOOR_INSTALL_GAMESDIR})
# Stripping keeps the compilers' notes in .comment; Debian drops them too.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      set(program \"${VEXMOOR_INSTALL_GAMESDIR}/vexmoor\")
      cmake_path(ABSOLUTE_PATH program BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  ")
endif()
install(FILES ${vexmoor_staged}/vexmoor.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${vexmoor_staged}/vexmoor.nl.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/nl/man6
  RENAME vexmoor.6.gz)
install(FILES ${vexmoor_staged}/copyright ${vexmoor_staged}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The menu entry starts the program by its full path, because the games
# directory is not on every session's PATH. That path is only known when
# installing (cpack installs to /usr whatever prefix the build was configured
# with), so the entry is written then.
set(vexmoor_desktop ${vexmoor_staged}/install/vexmoor.desktop)
install(CODE "
  set(VEXMOOR_PROGRAM \"${VEXMOOR_INSTALL_GAMESDIR}/vexmoor\")
  cmake_path(ABSOLUTE_PATH VEXMOOR_PROGRAM BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${vexmoor_packaging}/vexmoor.desktop.in\" \"${vexmoor_desktop}\" @ONLY)
")
install(FILES ${vexmoor_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vexmoor_staged}/${VEXMOOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/vexmoor.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/vexmoor_64.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
  RENAME vexmoor.png)

# The menu entry (as the configured prefix would install it) and the metainfo
# are checked by the validators of the desktop.
set(VEXMOOR_PROGRAM ${VEXMOOR_INSTALL_GAMESDIR}/vexmoor)
cmake_path(ABSOLUTE_PATH VEXMOOR_PROGRAM BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX})
configure_file(${vexmoor_packaging}/vexmoor.desktop.in ${vexmoor_staged}/vexmoor.desktop @ONLY)
add_test(NAME packaging_validate
  COMMAND bash ${vexmoor_packaging}/validate.sh
    ${vexmoor_staged}/vexmoor.desktop
    ${vexmoor_staged}/${VEXMOOR_APP_ID}.metainfo.xml)
set_tests_properties(packaging_validate PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77 LABELS package)

# The program as built carries the hardening Debian asks of network programs.
# Control-flow protection is reported but not required: the C library's own
# start files in Debian 12 lack its marker, so no program linked with them
# can carry it, however its own code was compiled.
if(VEXMOOR_HARDEN)
  add_test(NAME packaging_hardening
    COMMAND sh -c [[command -v hardening-check >/dev/null \
      || { echo "SKIPPED: hardening-check not installed (scripts/install-deps.sh installs it)"; exit 77; }
      exec hardening-check --nocfprotection "$1"]] sh $<TARGET_FILE:vexmoor>)
  set_tests_properties(packaging_hardening PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77 LABELS package)
endif()

# The package itself: built by cpack into a scratch directory, checked by
# Debian's lintian, unpacked and its files checked where they landed. A
# sanitizer build is never packaged, so it does not run this.
if(NOT VEXMOOR_SANITIZE)
  add_test(NAME packaging_deb
    COMMAND bash ${vexmoor_packaging}/check_deb.sh
      ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${PROJECT_VERSION})
  set_tests_properties(packaging_deb PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 LABELS package)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexmoor)
set(CPACK_PACKAGE_VENDOR "Vexmoor Developers")
set(CPACK_PACKAGE_CONTACT "${VEXMOOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "noughts and crosses for two people on two computers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vexmoor)
# The install rules run with this as their prefix (and the staging directory
# as DESTDIR), so the menu entry names /usr/games/vexmoor.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEXMOOR_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Below the summary line of the package's description; Debian wants its lines
# shorter than 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "\
Two copies of the program play one game of noughts and crosses over a TCP
connection on port 1200. Each player clicks the cells of the board in his
own window; every move travels to the partner, and both copies judge the
board after every move. A completed line turns green for the side that made
it and red for the other; counters keep the games won, lost and drawn, and
short sounds mark moves, results and the partner's coming and going.

The program's captions and messages are in Dutch, or in English when the
user's locale asks for English.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps finds the libraries it needs; the plugins Qt loads at run
# time (the X platform) come with those same packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own words (the buttons of its dialogs) in the user's language: the
# program loads Qt's translations (qtbase_*.qm) at run time, from a package
# dpkg-shlibdeps cannot see. cpack adds what dpkg-shlibdeps finds to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# Libraries the program opens at run time, which dpkg-shlibdeps cannot see.
# Finding partners on the local network opens the Avahi client library and
# talks to the daemon; the sounds open the sound server's client library;
# asking the home router for a port opens the NAT-PMP and UPnP IGD client
# libraries; on a Wayland desktop the window asks for attention through
# libwayland-client, and the bell is the sound theme's, played through
# libcanberra on the sound server. Without them the program only lacks that:
# it finds no partners, plays silently, is not reachable from the internet by
# itself, or rings no bell on Wayland. Qt's Wayland platform, which Debian's
# GNOME does not install: with it the program is a native Wayland client on a
# Wayland desktop, sharp at a display scale of 2 (DESIGN.md, "On a Wayland
# desktop"); without it Qt falls back to Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, libavahi-client3, avahi-daemon, libpulse0, libnatpmp1, libminiupnpc17, libwayland-client0, libcanberra0, libcanberra-pulse, sound-theme-freedesktop")
set(CPACK_STRIP_FILES ON)
include(CPack)
