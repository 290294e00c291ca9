// chess-engine: the game's rules and computer player over UCI on standard
// input and output, for chess interfaces and for checking the rules.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "chess3d_version.h"
#include "uci/session.h"

namespace {

// Longer lines are no command of UCI; they are read and skipped.
constexpr size_t MAX_LINE = 1 << 20;

const char* const usage =
    "usage: chess-engine [--help | --version]\n"
    "Speaks UCI on standard input and output: uci, isready, ucinewgame,\n"
    "setoption name UCI_Variant value chess|classic, setoption name Level value classic|1..8,\n"
    "setoption name Skill Level value 1..8, setoption name UCI_LimitStrength value true|false,\n"
    "setoption name UCI_Elo value N (the level rated nearest N plays while UCI_LimitStrength is true),\n"
    "position startpos|fen FEN [moves ...], go depth N | movetime MS | nodes N |\n"
    "wtime MS btime MS [winc MS binc MS movestogo N] | infinite | perft N, stop, d, quit.\n"
    "Standard chess rules by default; UCI_Variant classic plays the game's own rules.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("chess-engine %s\n", CHESS_VERSION);
            return 0;
        }
        // Asked-for help goes to standard output with status 0; any other argument gets the same
        // text on standard error with status 2.
        std::fputs(usage, std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    // Flushed after each line, because output to a pipe is otherwise held in a buffer and the
    // interface would wait for a reply already written.
    uci::Session session([](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    std::string line;
    while (std::getline(std::cin, line)) {
        // The whole line has been read by now, so skipping it leaves the input at the start of the
        // next command.
        if (line.size() > MAX_LINE) {
            session.sayError("line of " + std::to_string(line.size()) + " characters skipped");
            continue;
        }
        // getline removes only the line feed, so input with CRLF ends still carries the carriage
        // return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A false result ends the program at once, without the wait below.
        if (!session.handle(line)) return 0;
    }
    // Reached when the input ends without such a result, as with commands piped from a file; the
    // search is waited for before the program exits.
    session.waitForSearch();
    return 0;
}
