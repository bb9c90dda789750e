# Where `cmake --install` puts Vantrel.

# The program's id: the desktop entry and the AppStream metainfo are named
# after it, the icons too, and the program gives it to the window system
# (Program::prepare).
set(VANTREL_APP_ID io.github.vantrel.Vantrel)
set(VANTREL_DESKTOP_ENTRY ${PROJECT_SOURCE_DIR}/src/resources/${VANTREL_APP_ID}.desktop)
set(VANTREL_METAINFO ${PROJECT_SOURCE_DIR}/src/resources/${VANTREL_APP_ID}.metainfo.xml)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
