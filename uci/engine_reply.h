#pragma once
// One line an engine writes, read into what the driver needs from it. The
// reader trusts nothing: unknown or malformed lines are Other, and only the
// parts the driver uses are kept.
#include <string>
#include <vector>

namespace uci {

// How long an engine has to answer a request (its thinking time aside).
constexpr int DEFAULT_ANSWER_MS = 10000;

struct EngineReply {
    enum Kind { Other, IdName, Option, UciOk, ReadyOk, BestMove, Info } kind = Other;
    std::string text;                // IdName: the name; Option: its name; BestMove: the move as written
    std::string type;                // Option: check, spin, combo, button or string
    std::string defaultValue;        // Option
    std::vector<std::string> vars;   // Option of type combo: its values
};

EngineReply readEngineReply(const std::string& line);

}  // namespace uci
