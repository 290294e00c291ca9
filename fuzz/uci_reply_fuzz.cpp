// Any bytes as lines an engine writes: the reply reader neither crashes nor
// hangs, and what it reads back is made of the line's own words. The same
// bytes as engine options (--engine-option, the settings' engineOptions):
// each option read has a name, made of the input.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "uci/engine_reply.h"
#include "uci/engine_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uci::EngineOption> options;
    std::string error;
    if (uci::parseEngineOptions(text, options, error))
        for (const uci::EngineOption& o : options)
            if (o.first.empty() || text.find(o.first) == std::string::npos) std::abort();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const uci::EngineReply reply = uci::readEngineReply(line);
        if (reply.text.size() > line.size() || reply.type.size() > line.size()) std::abort();
        std::istringstream words(reply.text);
        for (std::string w; words >> w;)
            if (line.find(w) == std::string::npos) std::abort();
    }
    return 0;
}
