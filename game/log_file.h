#pragma once
// The game's log: started from a menu the game has no terminal, so with --log
// its diagnostics (standard output and error) go to <state home>/chess3d/chess.log
// instead. Each start keeps the log of the start before as chess.log.old.

// Sends standard output and standard error to the log file. False with a
// message on standard error (still the original one) when it cannot.
bool startLogFile();
