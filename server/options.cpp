#include "server/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cluster/node_registry.h"
#include "cluster/redis_link.h"
#include "net/port.h"
#include "server/pg_archive.h"

namespace {

// Whole numbers from min to max, nothing after them.
bool parseCount(const char* text, int min, int max, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
    out = int(v);
    return true;
}

// Seconds, fractions allowed, from 0.1 to a day.
bool parseSeconds(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(v >= 0.1 && v <= 86400.0)) return false;
    out = v;
    return true;
}

// Options that take a value, one row each.
struct ValueOption {
    const char* name;
    const char* what;  // for the message when the value is bad
    bool (*apply)(const char* value, ServerOptions& o);
};

const ValueOption valueOptions[] = {
    {"--port", "a port from 1 to 65535", [](const char* v, ServerOptions& o) { return parsePort(v, o.port); }},
    {"--reconnect-window", "seconds from 0.1 to 86400",
     [](const char* v, ServerOptions& o) { return parseSeconds(v, o.reconnectWindow); }},
    {"--join-timeout", "seconds from 0.1 to 86400",
     [](const char* v, ServerOptions& o) { return parseSeconds(v, o.joinTimeout); }},
    {"--max-per-address", "a count from 1 to 100000",
     [](const char* v, ServerOptions& o) { return parseCount(v, 1, 100000, o.maxPerAddress); }},
    {"--chat-lines", "a count from 1 to 1000",
     [](const char* v, ServerOptions& o) { return parseCount(v, 1, 1000, o.chatLines); }},
    {"--max-connections", "a count from 2 to 1000000",
     [](const char* v, ServerOptions& o) { return parseCount(v, 2, 1000000, o.maxConnections); }},
    {"--max-deserted-games", "a count from 0 to 1000000",
     [](const char* v, ServerOptions& o) { return parseCount(v, 0, 1000000, o.maxDesertedGames); }},
    {"--time", "a time control: none, or M+S (minutes for the game, seconds added per move), as 5+3",
     [](const char* v, ServerOptions& o) {
         std::string ignored;
         return parseTimeControl(v, o.timeControl, ignored);
     }},
    {"--rules", "standard or classic",
     [](const char* v, ServerOptions& o) {
         std::string ignored;
         return parseRuleSet(v, o.rules, ignored);
     }},
    {"--http", "a port from 1 to 65535", [](const char* v, ServerOptions& o) { return parsePort(v, o.httpPort); }},
    {"--http-bind", "an IP address", [](const char* v, ServerOptions& o) {
         o.httpBind = v;
         return *v != '\0';
     }},
    {"--http-max-per-address", "a count from 1 to 100000",
     [](const char* v, ServerOptions& o) { return parseCount(v, 1, 100000, o.httpMaxPerAddress); }},
    {"--db", "a file name or a postgresql:// URL", [](const char* v, ServerOptions& o) {
         o.database = v;
         return *v != '\0';
     }},
    {"--cluster", "a Redis URL, redis://HOST:PORT",
     [](const char* v, ServerOptions& o) {
         RedisAddress ignored;
         std::string why;
         o.cluster = v;
         return parseRedisUrl(v, ignored, why);
     }},
    {"--node", "a name of 1 to 64 letters, digits, '.', '-' or '_'",
     [](const char* v, ServerOptions& o) {
         o.node = v;
         return validNodeName(v);
     }},
    {"--spool", "a file name", [](const char* v, ServerOptions& o) {
         o.spool = v;
         return *v != '\0';
     }},
};

struct FlagOption {
    const char* name;
    bool ServerOptions::*flag;
    bool value;
};

const FlagOption flagOptions[] = {
    {"--no-draw-rules", &ServerOptions::automaticDraws, false},
    {"--one-game", &ServerOptions::oneGame, true},
    {"--limit-loopback", &ServerOptions::limitLoopback, true},
    {"--export-pgn", &ServerOptions::exportPgn, true},
    {"--verbose", &ServerOptions::verbose, true},
};

}  // namespace

CommandLine parseServerOptions(int argc, char** argv, ServerOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) return CommandLine::HELP;
        if (std::strcmp(arg, "--version") == 0) return CommandLine::VERSION;
        bool known = false;
        for (const FlagOption& f : flagOptions) {
            if (std::strcmp(arg, f.name) != 0) continue;
            o.*f.flag = f.value;
            known = true;
        }
        for (const ValueOption& v : valueOptions) {
            if (known || std::strcmp(arg, v.name) != 0) continue;
            if (i + 1 >= argc || !v.apply(argv[i + 1], o)) {
                error = std::string(v.name) + " needs " + v.what;
                return CommandLine::BAD;
            }
            ++i;
            known = true;
        }
        if (!known) {
            error = std::string("unknown option ") + arg;
            return CommandLine::BAD;
        }
    }
    if (o.exportPgn && o.database.empty()) {
        error = "--export-pgn needs --db FILE or --db postgresql://...";
        return CommandLine::BAD;
    }
    if (o.oneGame && !o.database.empty()) {
        error = "--db is for the public server, not --one-game";
        return CommandLine::BAD;
    }
    if (!o.spool.empty() && !isPostgresUrl(o.database)) {
        error = "--spool is for --db postgresql://... (an SQLite archive's spool is FILE.spool)";
        return CommandLine::BAD;
    }
    if (!o.node.empty() && o.cluster.empty()) {
        error = "--node is for --cluster";
        return CommandLine::BAD;
    }
    if (o.oneGame && !o.cluster.empty()) {
        error = "--cluster is for the public server, not --one-game";
        return CommandLine::BAD;
    }
    if (o.oneGame && o.httpPort != 0) {
        error = "--http is for the public server, not --one-game";
        return CommandLine::BAD;
    }
    if (o.httpPort != 0 && o.httpPort == o.port) {
        error = "--http needs a port other than the game port";
        return CommandLine::BAD;
    }
    return CommandLine::RUN;
}

void printServerUsage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "usage: %s [--port N] [--no-draw-rules] [--rules R] [--time M+S] [--one-game] [public server options]\n"
                 "  --port N               listen on TCP port N (1 to 65535, default 6666)\n"
                 "  --rules R              the rules of the games: classic (the default: no castling, en\n"
                 "                         passant or promotion) or standard chess; on the public server\n"
                 "                         players may ask for the other (CH_RULES)\n"
                 "  --time M+S             play on game clocks: M minutes each (0.5 is half a minute), S\n"
                 "                         seconds added after each move; the server ends a game on the\n"
                 "                         flag. none (the default): a 60-second turn clock, not enforced.\n"
                 "                         On the public server players may ask for another (CH_CLOCK)\n"
                 "  --no-draw-rules        no automatic draws: repeated positions, fifty moves without a\n"
                 "                         capture or pawn move and dead material do not end a game\n"
                 "  --one-game             referee one game between the first two players, then exit\n"
                 "\n"
                 "Without --one-game the server keeps running: it pairs players in order of arrival,\n"
                 "referees all their games at once, lets dropped players come back and others watch.\n"
                 "  --db FILE              keep every finished game in the SQLite database FILE; while\n"
                 "                         FILE is locked or cannot be written they wait in FILE.spool\n"
                 "  --db postgresql://USER@HOST:PORT/NAME\n"
                 "                         keep every finished game in that PostgreSQL database instead;\n"
                 "                         many servers may share it. Its tables are made on first use.\n"
                 "                         While it is down games wait in the --spool file\n"
                 "  --spool FILE           with --db postgresql://...: the local SQLite file where games\n"
                 "                         wait (default chess-server-PORT.spool in the working folder)\n"
                 "  --export-pgn           with --db: write all games in the archive as PGN to standard\n"
                 "                         output\n"
                 "  --cluster redis://HOST:PORT\n"
                 "                         be a node of the cluster that shares this Redis: the node\n"
                 "                         registers itself and keeps each game and its moves there\n"
                 "                         (a move is announced once Redis has it). Players are paired\n"
                 "                         with those waiting on any node; the node that pairs referees\n"
                 "                         and the other node relays its player's frames through Redis.\n"
                 "                         CH_WATCH and CH_GAMES reach the games of every node. When a\n"
                 "                         node dies, its players resume with their tokens on any live\n"
                 "                         node, which takes the game over; games nobody comes back to\n"
                 "                         end as abandoned. Without Redis a node takes no new games\n"
                 "  --node NAME            this node's name in the cluster (default HOST-PORT)\n"
                 "  --reconnect-window S   seconds a dropped player's seat is kept (default 40)\n"
                 "  --max-per-address N    connections at once from one address (default 8)\n"
                 "  --limit-loopback       apply that limit to 127.0.0.1 too (exempt by default)\n"
                 "  --join-timeout S       close connections that have not joined after S seconds\n"
                 "                         (default 30)\n"
                 "  --chat-lines N         chat lines a player may send per 10 seconds (default 5)\n"
                 "  --max-connections N    connections at once in all (default 4000)\n"
                 "  --max-deserted-games N games kept while both their players are away (default 1000);\n"
                 "                         a seat kept for a player counts against its address too\n"
                 "  --http PORT            serve a web site on PORT: the live games, each game followed\n"
                 "                         live, the archive (with --db, SQLite or PostgreSQL) and their\n"
                 "                         JSON; read-only\n"
                 "  --http-bind ADDR       the address the web site listens on (default 127.0.0.1)\n"
                 "  --http-max-per-address N  web connections at once from one address (default 16)\n"
                 "  --verbose              log every message, not only the events of the games\n"
                 "  --help                 this text\n"
                 "  --version              the version\n",
                 program);
}
