// Any bytes as lines of UCI commands: the command loop neither crashes nor
// hangs, and after every line the position it shows with "d" is one whose FEN
// reads back to itself. Searches are stopped right after their "go", and
// perft is kept shallow, so that every input runs in moments.
#include <cstdlib>
#include <sstream>
#include <string>

#include "chess/position.h"
#include "uci/session.h"

namespace {

constexpr int MAX_FUZZ_PERFT = 3;

bool deepPerft(const std::string& line) {
    std::istringstream in(line);
    std::string word, depth;
    while (in >> word)
        if (word == "perft" && in >> depth) return !(depth.size() == 1 && depth[0] >= '0' && depth[0] - '0' <= MAX_FUZZ_PERFT);
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::string fen, rules;
    uci::Session session([&](const std::string& line) {
        if (line.rfind("Fen: ", 0) == 0) fen = line.substr(5);
        if (line.rfind("Rules: ", 0) == 0) rules = line.substr(7);
    });
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(in, line);) {
        if (deepPerft(line)) continue;
        if (!session.handle(line)) break;
        session.handle("stop");
        session.handle("d");
        ChessPosition p;
        std::string error;
        const RuleSet set = rules == "classic" ? RuleSet::Classic : RuleSet::Standard;
        if (!parseFen(fen, set, p, error) || fenOf(p) != fen) std::abort();
    }
    return 0;
}
