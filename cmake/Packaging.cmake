# Installation and the Debian package: the three programs, a desktop entry,
# an icon and the documents. `cpack -G DEB` in the build folder makes the
# .deb; its dependencies come from the shared-library scan plus what that
# scan cannot see: Qt's platform plugins, and the Tahoma-compatible font.
include(GNUInstallDirs)

install(FILES packaging/brunsvoll.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/brunsvoll.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES README.md docs/board-protocol.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brunsvoll)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brunsvoll)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brunsvoll")
set(CPACK_PACKAGE_CONTACT "Brunsvoll developers <dev@brunsvoll.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Serial-port workbench for a target board with a bit-exact FFT reference")
set(CPACK_PACKAGE_DESCRIPTION
    "Turns hex-text scripts into binary images and sends them to a board at 19200 baud, lists what the board sends back as a hex dump, and carries an FFT workbench whose reference numbers are reproducible to the digit. Includes brunsvoll-batch (headless, scripted) and brunsvoll-board (a virtual board on a pseudo-terminal).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wine")
include(CPack)
