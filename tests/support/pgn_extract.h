#pragma once
// pgn-extract, a PGN reader no one here wrote, run over a file: what it says
// about it and what it writes back.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct PgnExtractRun {
    int status = -1;       // the command's exit status
    std::string log;       // its complaints (-l), empty when it has none
    std::string output;    // the games as it writes them back
};

inline std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs pgn-extract on `pgnPath`, keeping its log and output beside it.
inline PgnExtractRun runPgnExtract(const std::string& pgnPath) {
    const std::string reader = access("/usr/games/pgn-extract", X_OK) == 0 ? "/usr/games/pgn-extract" : "pgn-extract";
    const std::string log = pgnPath + ".extract.log", out = pgnPath + ".extract.pgn";
    PgnExtractRun run;
    run.status = std::system((reader + " -s -l" + log + " " + pgnPath + " > " + out).c_str());
    run.log = fileText(log);
    run.output = fileText(out);
    return run;
}
