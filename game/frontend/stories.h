// The picture stories (intro before the first level, outro after the last),
// shown as a strip of film moving through a projector with a caption under
// each picture; the credits, scrolling up and pausing at each line; and the
// loading picture that a level start fades out of.
#pragma once

class GameState;

enum class Story { Intro, Outro };

// Resets the story, selects its music and loads its pictures into slots 9 + k,
// then the film strip (slot 7) and the projector mask (slot 8).
void startStory(GameState& game, Story story);
void storyFrame(GameState& game, float dt, float opacity);

// Fills the 37 entries of the credits table.
void fillCreditsTable(GameState& game);
void startCredits(GameState& game);
void creditsFrame(GameState& game, float dt, float opacity);

void loadingFrame(GameState& game, float dt, float opacity);
