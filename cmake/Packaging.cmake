# Installing and the Debian package. The program and its "resources" folder live together in
# <prefix>/lib/tallowby (it finds its pictures and its "Encodings" folder beside itself); <prefix>/bin/tallowby
# is a link to it. The desktop file and the icon go where desktops look for them.
include(GNUInstallDirs)
set(TALLOWBY_APP_DIR lib/tallowby)

install(TARGETS tallowby RUNTIME DESTINATION ${TALLOWBY_APP_DIR})
file(GLOB tallowby_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.png)
install(FILES ${tallowby_pictures} DESTINATION ${TALLOWBY_APP_DIR}/resources)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
file(CREATE_LINK ../${TALLOWBY_APP_DIR}/tallowby ${PROJECT_BINARY_DIR}/packaging/tallowby SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/packaging/tallowby DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tallowby.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tallowby.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)

set(CPACK_PACKAGE_NAME tallowby)
set(CPACK_PACKAGE_VENDOR "Tallowby")
set(CPACK_PACKAGE_CONTACT "Tallowby <support@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts plain-text files between character encodings")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them: the window system plugins and the TLS library
# of the version check. The scan finds libacl1 too; it is named so that a package built without the scan
# still asks for it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libssl3, libacl1")
include(CPack)
