#pragma once
// What the options panel's controls do: the check boxes "labels", "shadows"
// and "per-pixel lighting" switch those (labels for this session, as the l
// key does), and a click on the name line edits the player's name. The name,
// shadows and per-pixel lighting are saved in the player's settings as soon
// as they change, and a new name is used from the next game this window
// joins, which the window says when it is in a networked game. "serve"
// leaves the game shown and hosts one on port 6666; "connect" asks for an
// address on the name line ("host", "host port" or "host:port"; Enter
// joins, Escape cancels), then leaves the game shown and joins that one.

// Gives the check boxes their actions and their marks. Called once the panels
// are built.
void connectOptionsPanel();

// Sets the check boxes' marks from the drawing flags (after a key switched one).
void showOptionFlags();

// A left press at head-up (x, y): starts editing the name when it hits the
// name line of the shown panel. True when it did.
bool nameLineClicked(float x, float y);

// The name line is being edited (the name, or the address to connect to).
bool editingName();

// A key while the name is edited: a printable character other than a blank is
// added (up to the name's size), Backspace takes the last one away, Enter
// keeps a name that is not empty and saves it, Escape keeps the old name.
void nameEditKey(unsigned char key);
