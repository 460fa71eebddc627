# What `cmake --install` lays out under the prefix, and the Debian package CPack builds from it:
# both programs side by side in bin/ (the helper search finds tessivo-llm beside Tessivo), the
# desktop entry, the icon theme files and the AppStream metainfo.
include(GNUInstallDirs)

set(TESSIVO_APP_ID com.tessivo.app)
set(linux_resources ${PROJECT_SOURCE_DIR}/resources/linux)

install(TARGETS Tessivo tessivo-llm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon theme files are drawn at build time from the window icon's shape.
set(icon_theme ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_files)
foreach(size 32 128 256)
  list(APPEND icon_files ${icon_theme}/${size}x${size}/apps/${TESSIVO_APP_ID}.png)
endforeach()
list(APPEND icon_files ${icon_theme}/scalable/apps/${TESSIVO_APP_ID}.svg)
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND render_icon ${icon_theme} ${TESSIVO_APP_ID}
  DEPENDS render_icon
  COMMENT "Drawing the icon theme files"
  VERBATIM)
add_custom_target(tessivo_icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${icon_theme} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

install(FILES ${linux_resources}/${TESSIVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${linux_resources}/${TESSIVO_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${TESSIVO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TESSIVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# cpack -G DEB (in a build configured with -DTESSIVO_PACKAGED=ON) gives tessivo_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessivo)
set(CPACK_PACKAGE_VENDOR Tessivo)
set(CPACK_PACKAGE_CONTACT "Tessivo <support@tessivo.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Meeting notes drawn live as a graph and minutes")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessivo listens to a meeting, transcribes it with a local speech model and draws what was\n"
    "said as a live graph of labelled ideas, or keeps live minutes as Markdown. Japanese interface.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://tessivo.app)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page is drawn with a Japanese face and a colour emoji face; libcurl is loaded at run time
# (model downloads), so dpkg-shlibdeps cannot see it; links open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-noto-color-emoji, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# A package built without the option would carry a self-updater that overwrites files dpkg owns.
set(CPACK_TESSIVO_PACKAGED ${TESSIVO_PACKAGED})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/RequirePackaged.cmake)
include(CPack)
