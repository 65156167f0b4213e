// The menu screens and the game-over screen. Each is one mode of the Game:
// every frame it draws itself with the opacity the frame gives it and, only
// while it is the current mode, reacts to the keys. Items are numbered across
// all screens; Game::selectedItem, itemGlow and itemTime animate the
// highlighted one.
#pragma once

class GameState;

void mainMenuFrame(GameState& game, float dt, float opacity);
void settingsFrame(GameState& game, float dt, float opacity);
void volumeFrame(GameState& game, float dt, float opacity);
void videoFrame(GameState& game, float dt, float opacity);
void inGameMenuFrame(GameState& game, float dt, float opacity);
void levelChoiceFrame(GameState& game, float dt, float opacity);
void gameOverFrame(GameState& game, float dt, float opacity);

// A picture slot over the whole virtual screen: the menus' and the credits' background.
void drawScreenPicture(GameState& game, int slot);

// Pictures loaded when a screen is entered.
void loadVolumePictures(GameState& game);
void loadLevelPictures(GameState& game);
void loadGameOverPictures(GameState& game);

// Item 13 and 14 texts: "ZENE:   %3i%% " and "HANGOK: %3i%%" with the integer part of the volume.
void formatVolumeItem(char* out, int size, int item, float volume);
