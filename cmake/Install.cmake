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

# What Debian wants beside the programs: the copyright file with the licences of everything the
# package carries, the changelog and a manual page for each program (Tessivo's drawn from its
# --help; tessivo-llm takes no options, so its page is written by hand).
if(TESSIVO_PACKAGED)
  find_program(TESSIVO_HELP2MAN help2man REQUIRED)
  find_program(TESSIVO_NODE node REQUIRED)
  find_program(TESSIVO_GZIP gzip REQUIRED)
  set(debian_sources ${linux_resources}/debian)
  set(debian_out ${CMAKE_BINARY_DIR}/debian)
  file(MAKE_DIRECTORY ${debian_out})
  configure_file(${debian_sources}/tessivo-llm.1.in ${debian_out}/tessivo-llm.1 @ONLY)
  add_custom_command(
    OUTPUT ${debian_out}/copyright
    COMMAND ${TESSIVO_NODE} ${debian_sources}/copyright.mjs ${PROJECT_SOURCE_DIR}/frontend
            ${debian_out}/copyright
    DEPENDS ${debian_sources}/copyright.mjs ${debian_sources}/copyright.head
            ${debian_sources}/copyright.licenses ${PROJECT_SOURCE_DIR}/frontend/package-lock.json
    COMMENT "Writing the package's copyright file"
    VERBATIM)
  add_custom_command(
    OUTPUT ${debian_out}/changelog.gz
    COMMAND ${TESSIVO_GZIP} -9n -c ${debian_sources}/changelog > ${debian_out}/changelog.gz
    DEPENDS ${debian_sources}/changelog)
  add_custom_command(
    OUTPUT ${debian_out}/Tessivo.1.gz
    COMMAND ${TESSIVO_HELP2MAN} --no-info --name "meeting notes drawn live as a graph and minutes"
            $<TARGET_FILE:Tessivo> | ${TESSIVO_GZIP} -9n > ${debian_out}/Tessivo.1.gz
    DEPENDS Tessivo
    COMMENT "Drawing Tessivo's manual page from its --help")
  add_custom_command(
    OUTPUT ${debian_out}/tessivo-llm.1.gz
    COMMAND ${TESSIVO_GZIP} -9n -c ${debian_out}/tessivo-llm.1 > ${debian_out}/tessivo-llm.1.gz
    DEPENDS ${debian_out}/tessivo-llm.1)
  add_custom_target(tessivo_debian_docs ALL
    DEPENDS ${debian_out}/copyright ${debian_out}/changelog.gz ${debian_out}/Tessivo.1.gz
            ${debian_out}/tessivo-llm.1.gz)
  install(FILES ${debian_out}/copyright ${debian_out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessivo)
  install(FILES ${debian_out}/Tessivo.1.gz ${debian_out}/tessivo-llm.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# cpack -G DEB (in a build configured with -DTESSIVO_PACKAGED=ON) gives tessivo_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessivo)
set(CPACK_PACKAGE_VENDOR Tessivo)
set(CPACK_PACKAGE_CONTACT "Tessivo <support@tessivo.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Meeting notes drawn live as a graph and minutes")
# One string: several would be joined as a CMake list, with a ";" in the text. Lines stay within
# Debian's 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Tessivo listens to a meeting, transcribes it with a local speech model and\n\
draws what was said as a live graph of labelled ideas, or keeps live minutes\n\
as Markdown. Its interface is in Japanese.")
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
