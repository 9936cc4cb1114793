# `cmake --install`: the program with its help page, icons, desktop entry, MIME package,
# session-bus activation file, AppStream metainfo, the about box's logo and the manual page
# in the usual places under the prefix.
include(GNUInstallDirs)
install(TARGETS orrelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/res/help/index.html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orrelin/help)
install(FILES ${CMAKE_SOURCE_DIR}/res/images/orrelin.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES ${CMAKE_SOURCE_DIR}/res/images/orrelin.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/res/desktop/orrelin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/desktop/orrelin.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_SOURCE_DIR}/doc/orrelin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The about box looks for its logo here, relative to the program, when the profile names no folder.
set(ORRELIN_LOGO_DIR ${CMAKE_INSTALL_DATADIR}/orrelin)
install(FILES ${CMAKE_SOURCE_DIR}/res/logo/ZAF.bmp DESTINATION ${ORRELIN_LOGO_DIR})
file(RELATIVE_PATH ORRELIN_LOGO_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/orrelin)
target_compile_definitions(orrelin_core PRIVATE ORRELIN_LOGO_FROM_PROGRAM="${ORRELIN_LOGO_FROM_PROGRAM}")

# The activation file names the program by its installed path (the bus searches no PATH), written
# as the program itself writes it for that path, with the prefix `cmake --install` is given.
install(CODE "
    set(program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orrelin\")
    if(program MATCHES \"[\\\"`$\\\\\\\\\\n\\t\\r]\")
        message(FATAL_ERROR \"The program's path \${program} needs quoting the activation file's generator does not do\")
    endif()
    file(READ \"${CMAKE_SOURCE_DIR}/res/desktop/Orrelin.Document.service\" text)
    string(REGEX REPLACE \"(^|\\n)Exec=orrelin( |\\n|$)\" \"\\\\1Exec=\\\"\${program}\\\"\\\\2\" text \"\${text}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/install/Orrelin.Document.service\" \"\${text}\")
    file(INSTALL \"${CMAKE_BINARY_DIR}/install/Orrelin.Document.service\"
        DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services\")
")

# The metainfo takes the program's name and summary from its desktop entry, the release from
# the project's version.
file(STRINGS ${CMAKE_SOURCE_DIR}/res/desktop/orrelin.desktop ORRELIN_NAME REGEX "^Name=" LIMIT_COUNT 1)
file(STRINGS ${CMAKE_SOURCE_DIR}/res/desktop/orrelin.desktop ORRELIN_SUMMARY REGEX "^Comment=" LIMIT_COUNT 1)
string(REGEX REPLACE "^Name=" "" ORRELIN_NAME "${ORRELIN_NAME}")
string(REGEX REPLACE "^Comment=" "" ORRELIN_SUMMARY "${ORRELIN_SUMMARY}")
configure_file(${CMAKE_SOURCE_DIR}/res/desktop/orrelin.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/install/io.github.orrelin.Orrelin.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/io.github.orrelin.Orrelin.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
