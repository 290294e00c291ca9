#pragma once
// Saving records so that a crash loses nothing, under names that sort by date.
#include <ctime>
#include <string>

// Writes text to a temporary file in path's folder, flushes it to the disk and
// renames it over path: a reader sees the old file or the new one whole, never
// a part. False with a message naming the path when any step fails; the
// temporary file is then removed.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error);

// "2024-05-01_12-30-05_White-vs-Black.pgn" for a game at `when` (local time),
// so that a folder of records lists them in the order they were played. Names
// keep letters, digits, '-' and '_'; every other run of characters becomes one
// '_', so no name can reach outside the folder; each is cut to 32 characters,
// and one with nothing left reads "Player".
std::string recordFileName(std::time_t when, const std::string& white, const std::string& black);
