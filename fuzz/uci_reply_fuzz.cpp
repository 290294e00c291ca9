// Any bytes as lines an engine writes: the reply reader neither crashes nor
// hangs, and what it reads back is made of the line's own words.
#include <cstdlib>
#include <sstream>
#include <string>

#include "uci/engine_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(in, line);) {
        const uci::EngineReply reply = uci::readEngineReply(line);
        if (reply.text.size() > line.size() || reply.type.size() > line.size()) std::abort();
        std::istringstream words(reply.text);
        for (std::string w; words >> w;)
            if (line.find(w) == std::string::npos) std::abort();
    }
    return 0;
}
