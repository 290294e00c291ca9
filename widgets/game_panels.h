#pragma once
// The panels of the game window: the chat box along the bottom, which shows
// each received chat text for a few seconds; the options panel, shown while
// drawOptions is set, with the row of game buttons under it, the computer
// player's level over it and the view options beside it; the move list,
// shown while drawMoves is set; the result banner and the question to
// answer, each shown while the game has one. All draw in the head-up frame
// (-1 to 1 on both axes, y up).
class GameButtons;
class LevelChooser;
class MoveList;
class OptionsWidget;
class QuestionWidget;
class ResultBanner;
class TextWidget;
class ViewOptions;

// Null until buildPanels.
extern TextWidget* textWidget;
extern OptionsWidget* optionsWidget;
extern GameButtons* gameButtons;
extern LevelChooser* levelChooser;
extern ViewOptions* viewOptions;
extern MoveList* moveList;
extern ResultBanner* resultBanner;
extern QuestionWidget* questionWidget;

// Builds the chat box, then the options panel with the name line
// "Name:" followed by userName (taken as plain characters), then the game's
// panels.
void buildPanels(const char* userName);

// Places the panels that keep to the window's edges (the chat box at the
// bottom, the move list at the right, the result banner at the top) in a
// head-up frame of -extentX to extentX by -extentY to extentY; the others
// stay in the middle. Built panels are placed for 1 x 1.
void placePanels(float extentX, float extentY);

// Deletes every panel (for tests that build them again).
void deletePanels();

// The chat box as start-up builds it: titled "chat", holding "hello", hidden.
TextWidget* makeChatBox();

// Shows a received chat text in the chat box for max(2, 0.05 per character)
// seconds, replacing the one shown before. Does nothing before buildPanels.
void showChatText(const char* text);

// Draws the chat box, the move list when drawMoves is nonzero, the result
// banner and the question while shown, and the options panel, the game
// buttons, the level and the view options when drawOptions is nonzero, over whatever is drawn, with the
// head-up projection current. Keeps the GL state.
void drawPanels(int drawOptions, int drawMoves = 0);

// A pointer event for the game's panels, in head-up coordinates: the game
// buttons, the level and the view options (while the options panel is shown), the question, the banner and the
// move list (while shown), in that order. Nonzero when one took it.
int gamePanelsMouse(int drawOptions, int drawMoves, int button, int pressed, float x, float y);
int gamePanelsMotion(int drawOptions, int button, int held, float x, float y);
