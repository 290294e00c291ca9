#pragma once
// Checks the files the settings name before they are loaded, so that a
// missing one is reported by its path and settings key rather than as a game
// with no text or no pieces.
#include <string>

// The first file of the piece set (the modelDir folder, its transformations
// file, each piece's model, maps and shadow model) or the board image that
// cannot be read: "cannot read piece model /x/whitepawn.obj (modelDir in
// /home/a/.config/chess3d/settings): No such file or directory". Empty when
// all can be read.
std::string pieceSetProblem();

// The same for the font file (key fontFile); empty when it can be read.
std::string fontProblem();

// The font of the game's Debian dependency, used when fontFile cannot be read.
constexpr const char* FALLBACK_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
