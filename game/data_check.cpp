/*
 * Probes the piece set, the board image and the font by opening their files, and turns the first
 * failure into one sentence for the player; an empty string means no problem. problemWith adds the
 * path, the settings key and the settings file to the reason whyUnreadable gives. pieceSetProblem
 * works from the folder to its files and then the board image.
 */
#include "game/data_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "chess/board.h"
#include "game/settings.h"

namespace {

// Why the regular file at path cannot be read; empty when it can.
std::string whyUnreadable(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    // A folder can be opened read-only without an error, so open alone would accept it.
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return "";
}

std::string settingsNamed() {
    const std::string& file = playerSettingsFile();
    return file.empty() ? "the settings" : file;
}

std::string problemWith(const char* what, const std::string& path, const char* key) {
    const std::string why = whyUnreadable(path);
    if (why.empty()) return "";
    return std::string("cannot read ") + what + " " + path + " (" + key + " in " + settingsNamed() + "): " + why;
}

}  // namespace

std::string pieceSetProblem() {
    struct stat st {};
    const bool found = stat(modelDir, &st) == 0;
    // errno is read straight after stat, before a later call can change it.
    const std::string why = found ? "not a folder" : std::strerror(errno);
    if (!found || !S_ISDIR(st.st_mode))
        return std::string("cannot read the piece set folder ") + modelDir + " (modelDir in " + settingsNamed() +
               "): " + why;
    // The names are joined to modelDir without a slash, so it has to end in one: "/x/" gives
    // "/x/transformations".
    std::string problem = problemWith("the piece placements", std::string(modelDir) + "transformations", "modelDir");
    if (!problem.empty()) return problem;
    const struct {
        const char* what;
        const char* suffix;
    } files[] = {{"piece model", ".obj"},
                 {"piece texture", "_albedo.png"},
                 {"piece texture", "_specular.png"},
                 {"piece shadow model", "_shadow.obj"}};
    // Counts through the kinds from ROOK to PAWN, four files for each kind and team.
    for (int team = 0; team < NUM_TEAMS; ++team)
        for (int kind = ROOK; kind <= PAWN; ++kind)
            for (const auto& f : files) {
                const std::string path = std::string(modelDir) + teamNames[team] + chessPieceNames[kind] + f.suffix;
                problem = problemWith(f.what, path, "modelDir");
                if (!problem.empty()) return problem;
            }
    const std::string boardWhy = whyUnreadable(boardImage);
    return boardWhy.empty() ? "" : std::string("cannot read the board image ") + boardImage + ": " + boardWhy;
}

std::string fontProblem() { return problemWith("the font file", fontFile, "fontFile"); }
