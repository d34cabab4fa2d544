# Installing like a desktop program: the program, its menu entry, its icon
# in the hicolor theme and its AppStream metainfo; and a .deb through CPack.
#
#   cmake --install build --prefix /usr/local
#   cd build && cpack          # builds vexmoor_<version>_<arch>.deb
include(GNUInstallDirs)

set(VEXMOOR_APP_ID org.vexmoor.Vexmoor)
set(vexmoor_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS vexmoor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${vexmoor_packaging}/vexmoor.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vexmoor_packaging}/${VEXMOOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/vexmoor.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/vexmoor_64.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
  RENAME vexmoor.png)

# The menu entry and the metainfo are checked by the validators of the
# desktop, when they are installed.
add_test(NAME packaging_validate
  COMMAND bash ${vexmoor_packaging}/validate.sh
    ${vexmoor_packaging}/vexmoor.desktop
    ${vexmoor_packaging}/${VEXMOOR_APP_ID}.metainfo.xml)
set_tests_properties(packaging_validate PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexmoor)
set(CPACK_PACKAGE_VENDOR "Vexmoor developers")
set(CPACK_PACKAGE_CONTACT "Vexmoor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Noughts and crosses for two people on two computers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vexmoor)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vexmoor developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Below the summary line of the package's description.
set(CPACK_PACKAGE_DESCRIPTION "Two copies of the program play one game over a TCP \
connection on port 1200. Each player clicks the cells of his own board; every move \
travels to the partner, and both copies judge the board after every move.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps finds the libraries it needs; the plugins Qt loads at run
# time (the X platform, the sound output) come with those same packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
