# What `cmake --install` puts where, after the GNU conventions (GNUInstallDirs): both programs,
# the manual pages, the shell completion, the desktop entry, the AppStream metainfo, the icon at
# the hicolor sizes and the package documents. Works with any prefix and with DESTDIR, as an
# ordinary user. The Debian package (cmake/Package.cmake) is these same rules with prefix /usr.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(TABLEMILL_GZIP gzip REQUIRED)

set(TABLEMILL_APP_ID example.brindlewick.tablemill)
set(TABLEMILL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(TABLEMILL_STAGE ${CMAKE_BINARY_DIR}/install-data)
set(TABLEMILL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tablemill)  # the package's name

install(TARGETS tablemill tablemill-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog ship compressed, as Debian's policy asks; -n keeps the archive
# free of time stamps, so the same sources give the same package.
function(tablemill_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${TABLEMILL_GZIP} -9 -n -c ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()

# Every page under docs/man: tablemill.1 and tablemill-cli.1.
file(GLOB TABLEMILL_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
set(TABLEMILL_DATA_FILES)
foreach(page IN LISTS TABLEMILL_MAN_PAGES)
  get_filename_component(name ${page} NAME)
  tablemill_gzip(${page} ${TABLEMILL_STAGE}/man/${name}.gz)
  list(APPEND TABLEMILL_DATA_FILES ${TABLEMILL_STAGE}/man/${name}.gz)
  install(FILES ${TABLEMILL_STAGE}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${TABLEMILL_STAGE}/changelog @ONLY)
tablemill_gzip(${TABLEMILL_STAGE}/changelog ${TABLEMILL_STAGE}/changelog.gz)
list(APPEND TABLEMILL_DATA_FILES ${TABLEMILL_STAGE}/changelog.gz)
install(FILES ${TABLEMILL_STAGE}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${TABLEMILL_DOCDIR})

# The icon the windows draw, rendered by the program's own drawing code.
set(TABLEMILL_ICON_FILES)
foreach(size IN LISTS TABLEMILL_ICON_SIZES)
  list(APPEND TABLEMILL_ICON_FILES ${TABLEMILL_STAGE}/icons/${size}x${size}/apps/tablemill.png)
  install(FILES ${TABLEMILL_STAGE}/icons/${size}x${size}/apps/tablemill.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(OUTPUT ${TABLEMILL_ICON_FILES}
                   COMMAND tablemill-icons ${TABLEMILL_STAGE}/icons ${TABLEMILL_ICON_SIZES}
                   DEPENDS tablemill-icons VERBATIM)
add_custom_target(tablemill_install_data ALL DEPENDS ${TABLEMILL_DATA_FILES}
                                                     ${TABLEMILL_ICON_FILES})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${TABLEMILL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${TABLEMILL_APP_ID}.metainfo.xml.in
               ${TABLEMILL_STAGE}/${TABLEMILL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${TABLEMILL_STAGE}/${TABLEMILL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# tablemill-cli's bash completion, when the source tree holds it (the glob notices it coming).
file(GLOB TABLEMILL_COMPLETION CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/completion/tablemill-cli.bash)
if(TABLEMILL_COMPLETION)
  install(FILES ${TABLEMILL_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME tablemill-cli)
endif()
