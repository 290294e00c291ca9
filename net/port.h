#pragma once
// Port numbers as people type them on a command line. One rule for every
// program of the game: decimal digits only (no sign, no spaces, no suffix)
// with a value from 1 to 65535. Anything else is refused rather than cut or
// wrapped, so that a typo never sends a player or a server to another port.

// True, with `port` set, when `text` follows the rule; `port` is left alone otherwise.
bool parsePort(const char* text, int& port);
