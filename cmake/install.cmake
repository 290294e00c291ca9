# What `cmake --install` puts where (GNUInstallDirs layout), and the Debian
# package CPack makes of the same files.
set(CHESS_RUN_FILES_TO_INSTALL ${CHESS_RUN_DIR}/settings ${CHESS_RUN_DIR}/board.png)

install(TARGETS chess chess-server chess-engine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The tools under names of the game's own, clear of other programs'.
install(PROGRAMS $<TARGET_FILE:piece_lineup> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME chess3d-piece-lineup)
install(PROGRAMS $<TARGET_FILE:picture_diff> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME chess3d-picture-diff)
install(FILES ${CHESS_RUN_FILES_TO_INSTALL} DESTINATION ${CHESS_INSTALL_DATADIR})
install(DIRECTORY ${CHESS_RUN_DIR}/models ${CHESS_RUN_DIR}/programs DESTINATION ${CHESS_INSTALL_DATADIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The menu entry and its icons (rendered from the knight model by
# scripts/render_icons.sh and kept in the source tree, so that building needs
# no display).
install(FILES data/chess3d.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128 256)
  install(FILES data/icons/chess3d-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME chess3d.png)
endforeach()

# Manual pages with the version filled in, compressed as Debian wants them.
set(CHESS_MAN_PAGES chess.6 chess-server.6)
set(man_outputs)
foreach(page ${CHESS_MAN_PAGES})
  configure_file(data/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page})
  list(APPEND man_outputs ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The server's systemd unit names the server by its installed path, which is
# known only when installing (CPack installs under its own prefix).
set(CHESS_UNIT_TEMPLATE ${CMAKE_SOURCE_DIR}/data/chess-server.service.in)
install(CODE "
  set(CHESS_SERVER_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/chess-server\")
  configure_file(\"${CHESS_UNIT_TEMPLATE}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/chess-server.service\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/chess-server.service\")
")

# cpack -G DEB in the build folder makes the package (see the README).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "chess3d developers <chess3d@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess on a three-dimensional board, alone or over the network")
set(CPACK_PACKAGE_DESCRIPTION "A two-player chess game with a 3-D view: lit, textured pieces with\n shadows, a computer player, network play with a dedicated server\n (chess-server, with a systemd unit) and game records in PGN.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A player's package carries no debugging information.
set(CPACK_STRIP_FILES ON)
# Read at run time, so no library link shows them: the font, and the Mesa
# driver the window needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1-mesa-dri")
include(CPack)
