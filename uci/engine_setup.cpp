/*
 * Converts engine options between text and name-value pairs. A list is cut at semicolons and each
 * part that is not blank goes through the single-option parser, which trims both sides;
 * engineOptionsText joins the pairs again in the same form.
 */
#include "uci/engine_setup.h"

#include <algorithm>

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

namespace uci {

bool parseEngineOption(const std::string& text, EngineOption& option, std::string& error) {
    const size_t equals = text.find('=');
    const std::string name = equals == std::string::npos ? "" : trimmed(text.substr(0, equals));
    if (name.empty()) {
        error = "an engine option is NAME=VALUE (such as UCI_Elo=1500), not \"" + text + "\"";
        return false;
    }
    // The split is at the first "=", so the value may hold more of them or be empty.
    option = {name, trimmed(text.substr(equals + 1))};
    return true;
}

bool parseEngineOptions(const std::string& text, std::vector<EngineOption>& options, std::string& error) {
    std::vector<EngineOption> read;
    size_t at = 0;
    // A trailing ";" leaves one empty part, which is skipped; `at` then passes the size and ends
    // the loop.
    while (at <= text.size()) {
        const size_t end = std::min(text.find(';', at), text.size());
        const std::string part = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (part.empty()) continue;
        EngineOption option;
        if (!parseEngineOption(part, option, error)) return false;
        read.push_back(option);
    }
    // Assigned only after every part has parsed, so a failure leaves the caller's list unchanged.
    options = read;
    return true;
}

std::string engineOptionsText(const std::vector<EngineOption>& options) {
    std::string text;
    for (const EngineOption& o : options) text += (text.empty() ? "" : "; ") + o.first + "=" + o.second;
    return text;
}

}  // namespace uci
