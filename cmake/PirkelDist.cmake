# The game's own installer: `cmake --build build --target dist` writes
# build/dist/Narvi, the installer program with its archive appended:
#   Presetup\  Narvi.ini, Pirkel.ins, Enu.lng, Hun.lng, License.*, Readme.*,
#              the backdrop and page bitmaps, UnNarvi.exe
#   Data\      pirkel.exe, pirkel_setup.exe and every file of the game's data
# The set-up files' sources are in content/setup/.

set(setup_src ${CMAKE_SOURCE_DIR}/content/setup)
set(setup_art ${CMAKE_BINARY_DIR}/setup-art)
set(PIRKEL_SETUP_FILES Narvi.ini Pirkel.ins Enu.lng Hun.lng License.txt License.Hun Readme.txt Readme.Hun)
list(TRANSFORM PIRKEL_SETUP_FILES PREPEND ${setup_src}/)

# The page and backdrop bitmaps come from the game's own pictures: Pirkel and
# the strawberry for the corners of the backdrop, the wooden plank of the menus
# for the pages' title band. The pictures' red colour key becomes white, the
# transparent colour of the backdrop bitmaps (white of the pictures themselves
# turns a shade darker to stay opaque).
find_program(PIRKEL_CONVERT convert)
if(NOT PIRKEL_CONVERT)
  message(FATAL_ERROR "convert not found: install imagemagick")
endif()
set(menu_pictures ${CMAKE_BINARY_DIR}/content/stage/menu)
set(art_files ${setup_art}/Bitmap1.bmp ${setup_art}/Bitmap2.bmp ${setup_art}/Narvi.bmp)
# The corner pictures: colour key to white, doubled in size.
set(corner_recipe -fill "#FEFEFE" -opaque white -fuzz 20% -fill white -opaque red -scale 200% -type truecolor)
add_custom_command(OUTPUT ${art_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${setup_art}
  COMMAND ${PIRKEL_CONVERT} ${menu_pictures}/PkHead.tga ${corner_recipe} BMP3:${setup_art}/Bitmap1.bmp
  COMMAND ${PIRKEL_CONVERT} ${menu_pictures}/Hambi.tga ${corner_recipe} BMP3:${setup_art}/Bitmap2.bmp
  COMMAND ${PIRKEL_CONVERT} ${menu_pictures}/Wood.tga -fuzz 20% -fill "#8c5630" -opaque red
    -crop 496x80+8+24 +repage -type truecolor BMP3:${setup_art}/Narvi.bmp
  DEPENDS ${PIRKEL_DATA_DIR}/menu.dat
  COMMENT "Drawing the installer's bitmaps"
  VERBATIM)

get_property(dist_data_files GLOBAL PROPERTY PIRKEL_DATA_FILES)
set(PIRKEL_DIST_INSTALLER ${CMAKE_BINARY_DIR}/dist/Narvi)
add_custom_command(OUTPUT ${PIRKEL_DIST_INSTALLER}
  COMMAND ${CMAKE_COMMAND}
    -DSTAGE=${CMAKE_BINARY_DIR}/dist-stage -DOUT=${PIRKEL_DIST_INSTALLER}
    "-DSETUP_FILES=${PIRKEL_SETUP_FILES}" "-DART_FILES=${art_files}" "-DDATA_FILES=${dist_data_files}"
    -DGAME=$<TARGET_FILE:pirkel> -DSETUP_TOOL=$<TARGET_FILE:pirkel_setup>
    -DUNINSTALLER=$<TARGET_FILE:UnNarvi> -DINSTALLER=$<TARGET_FILE:Narvi> -DNVARCHIVE=$<TARGET_FILE:nvarchive>
    -DSTRIP=${CMAKE_STRIP}
    -P ${CMAKE_SOURCE_DIR}/cmake/MakeDist.cmake
  DEPENDS pirkel pirkel_setup UnNarvi Narvi nvarchive ${PIRKEL_SETUP_FILES} ${art_files} ${dist_data_files}
    ${CMAKE_SOURCE_DIR}/cmake/MakeDist.cmake
  COMMENT "Packing build/dist/Narvi"
  VERBATIM)
add_custom_target(dist ALL DEPENDS ${PIRKEL_DIST_INSTALLER})
add_dependencies(dist game_data)
