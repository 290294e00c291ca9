#pragma once
// How an outside engine is started: its command line and its options, as
// --engine, --engine-option and the settings give them.
#include <string>
#include <utility>
#include <vector>

#include "uci/engine_reply.h"

namespace uci {

// "NAME=VALUE" as --engine-option takes it, "Skill Level=3" included.
using EngineOption = std::pair<std::string, std::string>;
bool parseEngineOption(const std::string& text, EngineOption& option, std::string& error);
// The settings file's list: options separated by ";" ("UCI_Elo=1500; UCI_LimitStrength=true").
bool parseEngineOptions(const std::string& text, std::vector<EngineOption>& options, std::string& error);
std::string engineOptionsText(const std::vector<EngineOption>& options);

struct EngineSetup {
    std::string command;  // split at spaces and run directly, never through a shell
    std::vector<EngineOption> options;
    int answerMs = DEFAULT_ANSWER_MS;  // how long it may take to answer (tests make it shorter)
};

}  // namespace uci
