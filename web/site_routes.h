#pragma once
// What the web site answers to each request, as a plain function of the
// request line and the site's state, so that it can be tested and fuzzed
// without sockets:
//
//   /                   the live games          /api/games          their JSON
//   /game/N             one live game           /api/game/N         its JSON
//   /game/N.pgn         its PGN so far
//   /archive            the archive, paged      /api/archive        ?player=NAME&page=P
//   /archive/N          one archived game       /api/archive/N      its JSON
//   /archive/N.pgn      its PGN
//   /static/FILE        the scripts and style sheet
//
// Only GET and HEAD are taken: the site is read-only.
#include <string>

#include "web/live_games.h"
#include "web/site_files.h"

class ArchiveReader;

struct SiteResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string download;  // a file name to offer the body as, or empty
};

struct SiteState {
    const SiteFiles& files;
    const LiveGames& live;
    ArchiveReader* archive;  // null when the server keeps no archive
    double now;              // math/timestamp.h's clock, for the move timers
};

// Games per archive page.
constexpr int ARCHIVE_PAGE_SIZE = 20;

SiteResponse route(const std::string& method, const std::string& target, const SiteState& site);
