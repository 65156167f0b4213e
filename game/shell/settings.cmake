# The settings store, shared by the game and the settings tool.
pirkel_add_library(game_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings.cpp LIBS platform_sysroot platform_registry)

# Where the game's data files are, for the game and the settings tool.
pirkel_add_library(game_data_folder SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_folder.cpp)
