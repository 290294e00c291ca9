// "option name Skill Level type spin default 20 min 0 max 20": names and
// values may hold spaces, so each runs up to the next keyword.
#include "uci/engine_reply.h"

#include <algorithm>
#include <sstream>

namespace uci {
namespace {

// Runs of whitespace count as one separator and a trailing carriage return vanishes, so a blank
// line gives no words.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

const std::vector<std::string> optionKeywords = {"name", "type", "default", "min", "max", "var"};

// The words after words[at] up to the next option keyword, joined by spaces;
// `at` moves to that keyword.
std::string valueAfter(const std::vector<std::string>& words, size_t& at) {
    std::string value;
    // The first step skips the keyword itself, so each call moves `at` forward and the loop in
    // readOption must end, even when two keywords stand side by side and the value is empty.
    for (++at; at < words.size(); ++at) {
        if (std::find(optionKeywords.begin(), optionKeywords.end(), words[at]) != optionKeywords.end()) break;
        value += (value.empty() ? "" : " ") + words[at];
    }
    return value;
}

// For "option name Skill Level type spin default 20 min 0 max 20" this gives the text "Skill
// Level", the type "spin" and the default "20"; min and max are stepped over and dropped. Each var
// adds one entry to vars.
EngineReply readOption(const std::vector<std::string>& words) {
    EngineReply reply;
    size_t at = 1;
    while (at < words.size()) {
        // Copied first, because valueAfter moves `at` on to the next keyword.
        const std::string keyword = words[at];
        const std::string value = valueAfter(words, at);
        if (keyword == "name") reply.text = value;
        else if (keyword == "type") reply.type = value;
        else if (keyword == "default") reply.defaultValue = value;
        else if (keyword == "var") reply.vars.push_back(value);
    }
    // An option without a name stays Other, so the client never stores it.
    if (!reply.text.empty()) reply.kind = EngineReply::Option;
    return reply;
}

}  // namespace

EngineReply readEngineReply(const std::string& line) {
    const std::vector<std::string> words = split(line);
    EngineReply reply;
    if (words.empty()) return reply;
    const std::string& first = words[0];
    if (first == "uciok" && words.size() == 1) {
        reply.kind = EngineReply::UciOk;
    } else if (first == "readyok" && words.size() == 1) {
        reply.kind = EngineReply::ReadyOk;
    } else if (first == "info") {
        reply.kind = EngineReply::Info;
    } else if (first == "bestmove" && words.size() >= 2) {
        // Anything after the move, such as a ponder move, is ignored.
        reply.kind = EngineReply::BestMove;
        reply.text = words[1];
    } else if (first == "id" && words.size() >= 3 && words[1] == "name") {
        reply.kind = EngineReply::IdName;
        // Cut from the raw line to keep the spacing inside the name. The first "name" found is the
        // keyword, as only "id" stands before it, and the third word guarantees that there is text
        // to find.
        const size_t start = line.find("name") + 4;
        reply.text = line.substr(line.find_first_not_of(" \t", start));
        while (!reply.text.empty() && (reply.text.back() == ' ' || reply.text.back() == '\t')) reply.text.pop_back();
    } else if (first == "option") {
        return readOption(words);
    }
    return reply;
}

}  // namespace uci
