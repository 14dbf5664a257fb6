# What `cmake --install` puts where (GNU layout), and the Debian package CPack makes of it
# (scripts/package.sh). Tests and benchmarks have no install rules: they are never installed.

install(TARGETS korvan korvan-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Read-only shared files; the program finds them from its own folder (platform/app_paths).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/printing/templates/ DESTINATION ${KORVAN_DATA_INSTALL_DIR}/Rapor
        FILES_MATCHING PATTERN "*.fr3")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/edocument/xsdrt/ DESTINATION ${KORVAN_DATA_INSTALL_DIR}/xsdrt
        FILES_MATCHING PATTERN "*.xsd")

# The desktop's menu entry, icon and software-centre description.
set(KORVAN_APPSTREAM_ID example.korvanyazilim.velunta)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${KORVAN_APPSTREAM_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${KORVAN_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/korvan-velunta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${KORVAN_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/korvan-velunta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan-velunta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvan Yazılım")
set(CPACK_PACKAGE_CONTACT "Korvan Yazılım <destek@korvanyazilim.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "waybills and sales invoices (İrsaliye ve Fatura)")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvan Velunta writes waybills and sales invoices for suppliers of regular customers, invoices
open waybills and prints both through editable templates. Several companies, each in its own
Firebird database, on one machine (embedded engine) or shared through a Firebird server.
Includes korvan-cli, the command line for data folders, printing and e-documents.

Türkçe: düzenli müşterilere mal veren tedarikçiler için irsaliye ve satış faturası programı.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY korvan-velunta)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.korvanyazilim.example")
# The libraries the binaries link (libfbclient2, Qt, libsodium, ...) come from dpkg-shlibdeps.
# What is only loaded at run time is named here: the embedded engine (libEngine12.so) and the
# messages and configuration of its client, the platform plugins of Qt and its SVG icons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, firebird3.0-common, qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server")
include(CPack)
