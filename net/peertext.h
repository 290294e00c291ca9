#pragma once
// Text that came from a peer (names, chat) on its way to a place where its
// bytes mean something: a log read line by line, a list split at tabs and
// line ends. UTF-8 is welcome; control characters and broken sequences are not.
#include <string>

// A player's name as the server seats it: every control character (C0, DEL,
// C1) and every byte that is not part of well-formed UTF-8 becomes '?'.
std::string cleanName(const char* bytes, size_t length);

// The text with control characters, broken UTF-8 and the backslash written
// as escapes (\n, \t, \r, \\, \xHH), so that it stays on one line and one
// field whatever a peer sent.
std::string escapeControls(const std::string& text);
