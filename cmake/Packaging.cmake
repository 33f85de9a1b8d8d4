# Installs the program with its desktop entries, icon, AppStream metainfo, manual page and
# bash completion in the standard places, and describes the Debian package `cpack -G DEB` builds from that installation.
include(GNUInstallDirs)

set(FERRYWICK_APPSTREAM_ID app.ferrywick.Ferrywick)
# SOURCE_DATE_EPOCH, when set, keeps the date (and so the package) reproducible.
string(TIMESTAMP FERRYWICK_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${FERRYWICK_APPSTREAM_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/packaging/${FERRYWICK_APPSTREAM_ID}.metainfo.xml @ONLY)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/ferrywick.desktop
              ${PROJECT_SOURCE_DIR}/packaging/ferrywick-upload.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ferrywick.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ferrywick.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ferrywick)
install(FILES ${PROJECT_SOURCE_DIR}/src/shell/resources/ferrywick.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${FERRYWICK_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(FERRYWICK_PACKAGE_MAINTAINER "Ferrywick developers <maintainers@ferrywick.app>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferrywick)
set(CPACK_PACKAGE_VENDOR Ferrywick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Copy an image, paste its path on your SSH server")
set(CPACK_PACKAGE_DESCRIPTION
    "Ferrywick hands a remote server your screenshots by pasting. While paste mode is on for an SSH host, every image you copy is uploaded as PNG with the system's ssh and scp into a folder for that host, and the clipboard then holds the remote path.")
set(CPACK_PACKAGE_CONTACT ${FERRYWICK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://ferrywick.app)
# The libraries the program links come from dpkg-shlibdeps; what it only loads at run time
# (QML modules, platform and image plugins) or runs (ssh, scp) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(FERRYWICK_RUNTIME_DEPENDS
  qml6-module-qtqml
  qml6-module-qtqml-models
  qml6-module-qtqml-workerscript
  qml6-module-qtquick
  qml6-module-qtquick-controls
  qml6-module-qtquick-layouts
  qml6-module-qtquick-templates
  qml6-module-qtquick-window
  # The folder chooser; its own window is made of a folder list from Qt's labs.
  qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel
  qt6-wayland
  qt6-image-formats-plugins
  libqt6svg6
  openssh-client
  fonts-material-design-icons-iconfont
)
list(JOIN FERRYWICK_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
