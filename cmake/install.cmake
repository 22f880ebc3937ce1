# Installing the game as a Linux game is installed: the program, its data under
# share/hunt, a desktop entry, the icon and a man page made from --help; and a Debian
# package of the same (`cpack -G DEB` in the build tree).

install(TARGETS hunt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/hunt)
install(FILES ${PROJECT_SOURCE_DIR}/dist/hunt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/hunt.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

# The man page, from the program's own --help and --version. The environment is the
# player's, not the builder's: the defaults it shows are the installed game's.
find_program(HELP2MAN help2man REQUIRED)
set(HUNT_MAN_PAGE ${CMAKE_BINARY_DIR}/hunt.6)
add_custom_command(
    OUTPUT ${HUNT_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=SPDLOG_LEVEL "HOME=~"
            HUNT_DATA=${CMAKE_INSTALL_FULL_DATADIR}/hunt
            ${HELP2MAN} --no-info --section=6 --name=a\ first-person\ animal-hunting\ game
            --include=${PROJECT_SOURCE_DIR}/dist/hunt.h2m --output=${HUNT_MAN_PAGE} $<TARGET_FILE:hunt>
    DEPENDS hunt ${PROJECT_SOURCE_DIR}/dist/hunt.h2m
    COMMENT "Making the man page hunt.6"
    VERBATIM)
add_custom_target(hunt_man ALL DEPENDS ${HUNT_MAN_PAGE})
install(FILES ${HUNT_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hunt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person animal-hunting game")
set(CPACK_PACKAGE_CONTACT "Hunt developers <dev@hunt.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Hunt deer, wolves, bears and more across ten levels in a first-person\n game made for touch screens, played here with mouse, keys or touch.")
# The libraries the program links come from dpkg-shlibdeps; OpenGL is opened at run time
# (through libepoxy), and the display font is found through fontconfig in its Debian package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, fonts-roboto-unhinted")
include(CPack)
