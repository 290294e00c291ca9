// Any byte string as a request target (and, split at its first space, as a
// method and target): the site answers with one of its statuses and never
// crashes; the JSON of any name stays free of raw quotes, control characters
// and markup.
#include <cstdlib>
#include <cstring>
#include <string>

#include "web/game_json.h"
#include "web/live_games.h"
#include "web/site_routes.h"

namespace {

void checkJsonString(const std::string& text) {
    const std::string json = jsonString(text);
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') std::abort();
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(json[i]);
        if (c < 0x20 || c == '<' || c == '>' || c == '&') std::abort();
        if (c == '\\') ++i;  // the escaped character
        else if (c == '"') std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    static SiteFiles files;  // empty: a page that would be served answers 404
    static LiveGames live = [] {
        LiveGames g;
        auto game = std::make_shared<LiveGame>();
        game->number = 1;
        game->white = "ann";
        game->black = "bob";
        game->moves = {{6, 4, 4, 4}, {1, 4, 3, 4}};
        g.update(game);
        return g;
    }();
    const SiteState site{files, live, nullptr, 0.0};
    const size_t space = input.find(' ');
    const SiteResponse responses[] = {
        route("GET", input, site),
        route(input.substr(0, space), space == std::string::npos ? "/" : input.substr(space + 1), site),
    };
    for (const SiteResponse& r : responses) {
        const int s = r.status;
        if (s != 200 && s != 400 && s != 404 && s != 405 && s != 500 && s != 503) std::abort();
    }
    checkJsonString(input);
    return 0;
}
