# What a desktop needs to list KAKERU: the menu entry, the icon in the
# hicolor theme at three sizes, and the AppStream description.

install(FILES ${KAKERU_RESOURCES_DIR}/${KAKERU_DESKTOP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The 32 x 32 window icon exists only as XPM; the desktop wants PNG, made
# from the very same pixels at build time.
set(small_icon_source ${KAKERU_RESOURCES_DIR}/KAKERU.xpm)
set(middle_icon ${KAKERU_RESOURCES_DIR}/KAKERU-64.png)
set(large_icon ${KAKERU_RESOURCES_DIR}/KAKERU-128.png)
if(EXISTS ${small_icon_source} AND EXISTS ${large_icon})
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(kakeru_icon_to_png icon_to_png.cpp)
  target_link_libraries(kakeru_icon_to_png PRIVATE Qt6::Gui)

  set(small_icon ${CMAKE_CURRENT_BINARY_DIR}/KAKERU-32.png)
  add_custom_command(
    OUTPUT ${small_icon}
    COMMAND kakeru_icon_to_png ${small_icon_source} ${small_icon}
    DEPENDS kakeru_icon_to_png ${small_icon_source}
    COMMENT "Writing the 32 x 32 icon as PNG"
    VERBATIM)
  add_custom_target(kakeru_desktop_icons ALL DEPENDS ${small_icon})

  set(icon_theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${small_icon}
    DESTINATION ${icon_theme_dir}/32x32/apps RENAME ${KAKERU_ICON_NAME}.png)
  install(FILES ${middle_icon}
    DESTINATION ${icon_theme_dir}/64x64/apps RENAME ${KAKERU_ICON_NAME}.png)
  install(FILES ${large_icon}
    DESTINATION ${icon_theme_dir}/128x128/apps RENAME ${KAKERU_ICON_NAME}.png)
endif()

set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${KAKERU_APP_ID}.metainfo.xml)
configure_file(KAKERU.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
