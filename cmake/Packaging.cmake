# Where `cmake --install` puts Vantrel, and the Debian package that
# `cpack -G DEB` makes of the same files (./scripts/vantrel.sh package).

# The program's id: the desktop entry and the AppStream metainfo are named
# after it, the icons too, and the program gives it to the window system
# (Program::prepare).
set(VANTREL_APP_ID io.github.vantrel.Vantrel)
set(VANTREL_DESKTOP_ENTRY ${PROJECT_SOURCE_DIR}/src/resources/${VANTREL_APP_ID}.desktop)
set(VANTREL_METAINFO ${PROJECT_SOURCE_DIR}/src/resources/${VANTREL_APP_ID}.metainfo.xml)

# Debian wants the man page and the changelog compressed. -n leaves the file
# name and time out, so the same text always gives the same bytes.
set(VANTREL_COMPRESSED)
foreach(source docs/vantrel.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
      COMMAND sh -c "gzip -n -9 -c \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/${source} ${output}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source}"
      VERBATIM)
  list(APPEND VANTREL_COMPRESSED ${output})
endforeach()
add_custom_target(vantrel_compressed_docs ALL DEPENDS ${VANTREL_COMPRESSED})

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# What the program loads on first use, in its private folder (found from the
# program's own folder: platform/logic/plugins.h).
install(TARGETS vantrel_ofx vantrel_xlsx LIBRARY DESTINATION ${VANTREL_PRIVATE_DIR})
install(TARGETS vantrel-statement-reader RUNTIME DESTINATION ${VANTREL_PRIVATE_DIR})
install(FILES ${VANTREL_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VANTREL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES src/resources/vantrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VANTREL_APP_ID}.svg)
# The sizes the program renders for its windows (scripts/render-icons.sh).
file(GLOB VANTREL_ICON_PNGS ${PROJECT_SOURCE_DIR}/src/resources/icons/vantrel-*.png)
foreach(png IN LISTS VANTREL_ICON_PNGS)
  string(REGEX REPLACE ".*vantrel-([0-9]+)\\.png$" "\\1" size ${png})
  install(FILES ${png}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VANTREL_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/packaging/vantrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrel)
# The guide for users, which the man page names, with the pictures it shows
# beside it: it links them as guide/<name>.png.
install(FILES docs/guide.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrel)
file(GLOB VANTREL_GUIDE_PICTURES ${PROJECT_SOURCE_DIR}/docs/guide/*.png)
install(FILES ${VANTREL_GUIDE_PICTURES} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrel/guide)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "The Vantrel developers <vantrel@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/vantrel/vantrel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checkbook register kept by hand")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantrel is for people who keep their checkbook by hand: a register page of
31 lines with a running balance on every line, kept in page files; a printer
for blank register booklets, printed on both sides of the paper; a card safe
whose files are encrypted in place with a password; and an expression
calculator and a month calendar beside the register.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the binary links to, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The faces the program's fonts map to (src/platform/gui/fonts.cpp): Liberation
# for the sans and serif ones, DejaVu for Verdana, and Liberation Sans Narrow
# (or Nimbus Sans Narrow, of the same widths) for the register's cells and
# the calendar's day names. Qt's own translations put Qt's dialogs in the
# user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation2, fonts-dejavu-core, fonts-liberation | fonts-urw-base35, qt6-translations-l10n")
include(CPack)
