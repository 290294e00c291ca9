/*
 * Chooses an answer from the method and the decoded path, and fills it from the loaded files, the
 * live snapshots or the archive. Methods and malformed targets are refused first, then whole paths
 * are compared, then prefixes whose remainder names a game or file. Live and archived games each
 * come in three forms, JSON, PGN and an HTML page, and that page is the same file for every game
 * number. Failures are returned as plain text with a status.
 */
#include "web/site_routes.h"

#include "record/pgn.h"
#include "web/archive_reader.h"
#include "web/request_target.h"

namespace {

// Game numbers and pages beyond these are refused as bad, not looked up.
constexpr long MAX_GAME_NUMBER = 2147483647;
constexpr long MAX_PAGE = 1000000;

SiteResponse text(int status, const std::string& message) {
    return {status, "text/plain; charset=utf-8", message + "\n", ""};
}

SiteResponse json(const std::string& body) { return {200, "application/json", body, ""}; }

SiteResponse page(const SiteState& site, const std::string& name) {
    const SiteFile* f = site.files.find(name);
    if (!f) return text(404, "not found");
    return {200, f->contentType, f->body, ""};
}

// Splits "/prefix/N" or "/prefix/N.pgn": the number, or -1 when the rest is
// not a game number, and whether it asked for PGN.
long gameNumber(const std::string& rest, bool& pgn) {
    // Needs at least one character before the suffix: "12.pgn" gives 12 with pgn set, while ".pgn"
    // is passed on whole and fails as a number.
    pgn = rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".pgn") == 0;
    return positiveNumber(pgn ? rest.substr(0, rest.size() - 4) : rest, MAX_GAME_NUMBER);
}

bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
    const std::string p(prefix);
    // A path shorter than the prefix compares unequal and is refused. rest is written only on a
    // match: "/api/game/7" with "/api/game/" leaves "7".
    if (s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

SiteResponse pgnDownload(const std::string& pgn, const std::string& name) {
    return {200, "application/x-chess-pgn", pgn, name};
}

SiteResponse liveGame(const SiteState& site, const std::string& rest, bool api) {
    bool pgn = false;
    const long n = gameNumber(rest, pgn);
    // PGN is offered only outside the API, so /api/game/7.pgn is a bad request although
    // /game/7.pgn works.
    if (n < 0 || (api && pgn)) return text(400, "bad game number");
    // The cast keeps the value, because gameNumber allows nothing above 2147483647. The game is
    // looked up before any form is chosen, so even the HTML page is 404 for an unknown number.
    const LiveGamePtr g = site.live.find(int(n));
    if (!g) return text(404, "no such game on this server");
    if (api) return json(gameJson(LiveGames::factsOf(*g, site.now)));
    if (!pgn) return page(site, "game.html");
    GameRecord record;
    record.event = "Public server game";
    record.site = "chess-server";
    record.round = std::to_string(n);
    record.white = g->white;
    record.black = g->black;
    // While the game runs this is "*", and moves holds those of the snapshot.
    record.result = g->result;
    record.moves = g->moves;
    std::string body, error;
    if (!writePgn(record, body, error)) return text(500, "cannot write this game as PGN: " + error);
    return pgnDownload(body, "game-" + std::to_string(n) + ".pgn");
}

SiteResponse archivedGame(const SiteState& site, const std::string& rest, bool api) {
    bool pgn = false;
    const long n = gameNumber(rest, pgn);
    if (n < 0 || (api && pgn)) return text(400, "bad game number");
    if (!site.archive) return text(404, "this server keeps no archive");
    GameFacts facts;
    std::string body, error;
    // One call fills both the facts for JSON and the PGN body. A false return with no error text
    // means the game was not found; with a text, the reading failed, and the answer gives only a
    // general message.
    if (!site.archive->game(n, facts, body, error))
        return error.empty() ? text(404, "no such game in the archive") : text(503, "the archive cannot be read");
    if (api) return json(gameJson(facts));
    if (pgn) return pgnDownload(body, "archive-" + std::to_string(n) + ".pgn");
    return page(site, "game.html");
}

SiteResponse archiveList(const SiteState& site, const RequestTarget& t) {
    // Answered with 200 and "archive":false, so a page can tell a server without an archive from
    // an archive with no games.
    if (!site.archive) return json("{\"games\":[],\"page\":1,\"more\":false,\"archive\":false}");
    long pageNumber = 1;
    auto p = t.query.find("page");
    // Without a page parameter the 1 above stands. When one is given, the assignment replaces it,
    // and an empty value or "0" becomes -1 and is refused.
    if (p != t.query.end() && (pageNumber = positiveNumber(p->second, MAX_PAGE)) < 0) return text(400, "bad page number");
    auto q = t.query.find("player");
    const std::string player = q == t.query.end() ? "" : q->second;
    // Counts bytes, not letters: a name of 65 two-byte characters is 130 and too long.
    if (player.size() > 128) return text(400, "player name too long");
    ArchivePage found;
    std::string error;
    if (!site.archive->list(player, int(pageNumber), ARCHIVE_PAGE_SIZE, found, error))
        return text(503, "the archive cannot be read");
    std::string games;
    for (const GameFacts& g : found.games) games += (games.empty() ? "" : ",") + gameSummaryJson(g);
    return json("{\"games\":[" + games + "],\"page\":" + std::to_string(pageNumber) +
                ",\"more\":" + (found.more ? "true" : "false") + ",\"archive\":true}");
}

}  // namespace

SiteResponse route(const std::string& method, const std::string& target, const SiteState& site) {
    // HEAD gets the same answer as GET here, body included; the caller drops the body before
    // sending.
    if (method != "GET" && method != "HEAD") return text(405, "this site is read-only: GET only");
    RequestTarget t;
    if (!parseTarget(target, t)) return text(400, "bad request target");
    const std::string& path = t.path;
    std::string rest;
    if (path == "/") return page(site, "index.html");
    if (path == "/archive") return page(site, "archive.html");
    if (path == "/api/games") return json(site.live.listJson(site.now));
    if (path == "/api/archive") return archiveList(site, t);
    // The prefixes end in '/', so "/api/archive" and "/api/archive/5" cannot be confused.
    // "/archive/" with nothing after it reaches archivedGame and is a bad game number.
    if (startsWith(path, "/api/game/", rest)) return liveGame(site, rest, true);
    if (startsWith(path, "/api/archive/", rest)) return archivedGame(site, rest, true);
    if (startsWith(path, "/game/", rest)) return liveGame(site, rest, false);
    if (startsWith(path, "/archive/", rest)) return archivedGame(site, rest, false);
    // HTML pages are left to their own routes; asked for under /static/ they fall through to the
    // 404 below.
    if (startsWith(path, "/static/", rest) && rest.find(".html") == std::string::npos) {
        const SiteFile* f = site.files.find(rest);
        if (f) return {200, f->contentType, f->body, ""};
    }
    return text(404, "not found");
}
