/*
 * Turns the text placement table into the Placements array. loadTransformations clears the array,
 * then passes the file line by line to readPlacementLine, which finds the piece with matchName and
 * scans the numbers straight into its entry. The clearing has to come first, because a line
 * overwrites just the fields it supplies.
 */
#include "config/transformations.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int LINE_SIZE = 1024;  // one read takes at most 1023 characters

// Length of the first name in `names` that `text` begins with, and its index;
// -1 when none matches.
template <int N>
int matchName(const char* text, const char (&names)[N][8], int& length) {
    for (int i = 0; i < N; ++i) {
        const size_t len = std::strlen(names[i]);
        // An empty name would match any text, since comparing zero characters succeeds, so it is
        // skipped.
        if (len > 0 && std::strncmp(text, names[i], len) == 0) {
            length = int(len);
            return i;
        }
    }
    return -1;
}

void readPlacementLine(const char* line, Placements& placements) {
    int teamLength = 0, kindLength = 0;
    const int team = matchName(line, teamNames, teamLength);
    const int kind = team < 0 ? -1 : matchName(line + teamLength, chessPieceNames, kindLength);
    if (team < 0 || kind < 0 || kind >= NUM_PIECE_KINDS) {
        std::printf("invalid line: %s\n", line);
        return;
    }
    std::printf("got valid line for %s and %s\n", teamNames[team], chessPieceNames[kind]);
    PiecePlacement& p = placements[team][kind];
    // For "whiteknight 0.5 ..." the scan starts 5 + 6 characters in. The angles arrive as y, x, z;
    // fields from the first unreadable number on keep zero or an earlier line's value.
    const int n = std::sscanf(line + teamLength + kindLength, "%f %f %f %f %f %f %f %f %f", &p.scale.x, &p.scale.y,
                              &p.scale.z, &p.translation.x, &p.translation.y, &p.translation.z, &p.rotation.y,
                              &p.rotation.x, &p.rotation.z);
    std::printf("roty is %f\n", p.rotation.y);
    if (n < 9) std::printf("invalid transformation line: %s\n", line);
}

}  // namespace

void loadTransformations(const char* modelDir, Placements& placements) {
    std::memset(&placements, 0, sizeof placements);
    const std::string path = std::string(modelDir) + "transformations";
    std::printf("opening : %s\n", path.c_str());
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) {
        std::printf("no transformations file\n");
    } else {
        char line[LINE_SIZE];
        while (std::fgets(line, sizeof line, f)) readPlacementLine(line, placements);
        std::fclose(f);
    }
    std::printf("done loading transformations\n");
}
