#pragma once
// The command line of chess-server. Without --one-game it is the public
// server: it keeps running, pairs players as they arrive and referees all
// their games at once; the limits below keep one address or one idle crowd
// from taking it over.
#include <cstdio>
#include <string>

#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "net/protocol.h"

struct ServerOptions {
    int port = DEFAULT_SERVER_PORT;
    bool automaticDraws = true;
    // The games' time control; on the public server, the one a player gets
    // that does not ask for another.
    TimeControl timeControl;
    // The games' rules; on the public server, those of players who ask for none.
    RuleSet rules = DEFAULT_RULES;
    bool oneGame = false;  // the one-game server: two players, one connection each, then exit

    // How long a dropped player's seat is kept for its return.
    double reconnectWindow = 40.0;
    // Connections at once from one address; loopback is exempt unless
    // limitLoopback, so that local players and load tests work.
    int maxPerAddress = 8;
    bool limitLoopback = false;
    // Seconds a connection may stay without joining, watching or resuming.
    double joinTimeout = 30.0;
    // Chat lines a player may send in any 10 seconds; more are dropped.
    int chatLines = 5;
    // Connections at once in all; a new one beyond it is closed at once.
    int maxConnections = 4000;
    // Games whose two players have both gone, kept for their return; beyond
    // it such a game ends at once (abandoned by the one who left first).
    int maxDesertedGames = 1000;

    // --http PORT: the web site (web/) on that port; 0: none.
    int httpPort = 0;
    std::string httpBind = "127.0.0.1";
    int httpMaxPerAddress = 16;

    // --db FILE or --db postgresql://...: every finished game goes there.
    std::string database;
    // --spool FILE: where games wait while a PostgreSQL archive is down (an
    // SQLite archive's spool is always FILE.spool).
    std::string spool;
    // --cluster redis://HOST:PORT: this server is a node of the cluster that
    // shares that Redis; --node NAME names it there.
    std::string cluster;
    std::string node;

    bool exportPgn = false;  // write the database's games as PGN and exit
    bool verbose = false;    // log every message, not only the events of the games
};

enum class CommandLine { RUN, HELP, VERSION, BAD };

// Reads argv into options; BAD with `error` set for anything it does not take.
CommandLine parseServerOptions(int argc, char** argv, ServerOptions& options, std::string& error);

// The --help text.
void printServerUsage(std::FILE* out, const char* program);
