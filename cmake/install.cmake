# `cmake --install`: the program with its help page, icon, desktop entry, MIME package
# and manual page in the usual places under the prefix.
include(GNUInstallDirs)
install(TARGETS orrelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/res/help/index.html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orrelin/help)
install(FILES ${CMAKE_SOURCE_DIR}/res/images/orrelin.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES ${CMAKE_SOURCE_DIR}/res/desktop/orrelin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/desktop/orrelin.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_SOURCE_DIR}/doc/orrelin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
