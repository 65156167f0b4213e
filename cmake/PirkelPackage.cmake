# The Debian package: `cmake --build build --target package_deb` (or `cpack -G
# DEB` in the build folder after building) writes build/pirkel_VERSION_ARCH.deb.
#
#   /usr/games/pirkel, /usr/games/pirkel_setup       the programs
#   /usr/share/pirkel/                                the game's data (found
#                                                     relative to the program)
#   /usr/share/applications/pirkel.desktop           the menu entry
#   /usr/share/icons/hicolor/NxN/apps/pirkel.png     the icon
#   /usr/share/man/man6/pirkel.6.gz, pirkel_setup.6.gz
#   /usr/share/doc/pirkel/copyright, changelog.gz
#
# Settings and the system root stay in the player's XDG data folder.

set(PIRKEL_VERSION 1.0.0)
# The package target builds only what the package holds, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(linux_src ${CMAKE_SOURCE_DIR}/content/linux)
set(linux_out ${CMAKE_BINARY_DIR}/linux)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Compressed documents as Debian wants them: gzip -9 without name or time stamp.
set(linux_outputs)
foreach(doc pirkel.6 pirkel_setup.6 changelog)
  add_custom_command(OUTPUT ${linux_out}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${linux_out}
    COMMAND gzip -9nc ${linux_src}/${doc} > ${linux_out}/${doc}.gz
    DEPENDS ${linux_src}/${doc}
    COMMENT "Compressing ${doc}")
  list(APPEND linux_outputs ${linux_out}/${doc}.gz)
endforeach()
set(PIRKEL_ICON_SIZES 32 48 64 128)
foreach(size ${PIRKEL_ICON_SIZES})
  add_custom_command(OUTPUT ${linux_out}/icon${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${linux_out}
    COMMAND iconpng ${size} ${linux_out}/icon${size}.png
    DEPENDS iconpng
    COMMENT "Drawing the ${size} pixel icon")
  list(APPEND linux_outputs ${linux_out}/icon${size}.png)
endforeach()
add_custom_target(linux_files ALL DEPENDS ${linux_outputs})

install(TARGETS pirkel pirkel_setup RUNTIME DESTINATION games)
get_property(data_files GLOBAL PROPERTY PIRKEL_DATA_FILES)
install(FILES ${data_files} DESTINATION share/pirkel)
install(FILES ${linux_src}/pirkel.desktop DESTINATION share/applications)
foreach(size ${PIRKEL_ICON_SIZES})
  install(FILES ${linux_out}/icon${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
    RENAME pirkel.png)
endforeach()
install(FILES ${linux_out}/pirkel.6.gz ${linux_out}/pirkel_setup.6.gz DESTINATION share/man/man6)
install(FILES ${linux_src}/copyright ${linux_out}/changelog.gz DESTINATION share/doc/pirkel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pirkel)
set(CPACK_PACKAGE_VERSION ${PIRKEL_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pirkel developers <packages@pirkel.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pirkel.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "platform game about a little ant searching for its family")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pirkel, a little ant, travels through three levels in search of its family:
it walks, runs, jumps, slides, carries and saws objects, pulls switches,
collects food and talks with other creatures on its way to the queen's
court. Picture stories tell the beginning and the end; all texts of the
game are Hungarian.

The package holds the game and its display settings tool.")
include(CPack)

# The package file, made again when anything it holds has changed.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE deb_arch_result)
if(NOT deb_arch_result EQUAL 0)
  set(deb_arch ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(PIRKEL_DEB ${CMAKE_BINARY_DIR}/pirkel_${PIRKEL_VERSION}_${deb_arch}.deb)
add_custom_command(OUTPUT ${PIRKEL_DEB}
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS pirkel pirkel_setup ${data_files} ${linux_outputs}
    ${linux_src}/pirkel.desktop ${linux_src}/copyright ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Packing the Debian package")
add_custom_target(package_deb DEPENDS ${PIRKEL_DEB})
# The game's data comes from another folder's rules, and the documents and
# icons are drawn by linux_files: both are made first, never by this target.
add_dependencies(package_deb game_data linux_files)
