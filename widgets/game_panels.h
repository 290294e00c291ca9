#pragma once
// The two panels of the game window: the chat box along the bottom, which
// shows each received chat text for a few seconds, and the options panel,
// shown while drawOptions is set. Both draw in the head-up frame (-1 to 1 on
// both axes, y up).
class OptionsWidget;
class TextWidget;

extern TextWidget* textWidget;        // null until buildPanels
extern OptionsWidget* optionsWidget;  // null until buildPanels

// Builds the chat box, then the options panel with the name line
// "Name:" followed by userName (taken as plain characters).
void buildPanels(const char* userName);

// The chat box as start-up builds it: titled "chat", holding "hello", hidden.
TextWidget* makeChatBox();

// Shows a received chat text in the chat box for max(2, 0.05 per character)
// seconds, replacing the one shown before. Does nothing before buildPanels.
void showChatText(const char* text);

// Draws the chat box, and the options panel when drawOptions is nonzero, over
// whatever is drawn, with the head-up projection current. Keeps the GL state.
void drawPanels(int drawOptions);
