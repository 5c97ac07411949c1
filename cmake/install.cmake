# `cmake --install`: the programs and what a desktop needs around them.
# Paths follow GNUInstallDirs under the prefix; the udev rule goes where
# udev reads rules (absolute, DESTDIR still applies).

if(WIN32)
  # One folder, as the archive and the installer ship it: the programs, the
  # lists beside them, the licence and how to start.
  install(TARGETS vanterra vanterra-cli RUNTIME DESTINATION .)
  install(FILES ${VT_KNOWN_DUMPS} DESTINATION known-dumps)
  install(FILES LICENSE ${CMAKE_BINARY_DIR}/windows/README-windows.txt DESTINATION .)
  return()
endif()

install(TARGETS vanterra vanterra-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES data/${VT_UDEV_RULE_NAME} DESTINATION ${VT_UDEV_RULES_DIR})
install(FILES data/org.vanterra.Vanterra.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.vanterra.Vanterra.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/vanterra-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vanterra.xml)
install(FILES data/icons/vanterra.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/icons/vanterra-256.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME vanterra.png)
install(FILES ${VT_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VT_KNOWN_DUMPS} DESTINATION ${CMAKE_INSTALL_DATADIR}/vanterra/known-dumps)
