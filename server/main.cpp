// chess-server: the public game server, or with --one-game the server of one
// game between two players that exits when one of them leaves.
#include <pthread.h>
#include <sys/resource.h>

#include <ctime>

#include <atomic>
#include <csignal>
#include <memory>
#include <cstdio>
#include <string>

#include "chess3d_version.h"
#include "net/chessserver.h"
#include "server/archive_choice.h"
#include "server/cluster_member.h"
#include "server/cluster_relay.h"
#include "server/live_publisher.h"
#include "server/options.h"
#include "server/pg_archive.h"
#include "server/public_server.h"
#include "web/web_server.h"

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int) { stopRequested.store(true); }

// The game of today's dedicated server: two players, then exit.
int runOneGame(const ServerOptions& options) {
    // The seat assignment takes the process's first rand(), as in the game.
    static ChessServer server;
    server.port = options.port;
    server.automaticDraws = options.automaticDraws;
    server.timeControl = options.timeControl;
    server.rules = options.rules;
    if (!server.start()) return 1;
    // SIGTERM or SIGINT stops the game; the players are told (CH_QUIT) before the exit.
    for (;;) {
        timespec wait{};
        clock_gettime(CLOCK_REALTIME, &wait);
        wait.tv_nsec += 50 * 1000 * 1000;
        if (wait.tv_nsec >= 1000000000L) {
            wait.tv_sec += 1;
            wait.tv_nsec -= 1000000000L;
        }
        if (pthread_timedjoin_np(server.thread, nullptr, &wait) == 0) break;
        if (stopRequested.load()) server.stop();
    }
    return server.listenFailed ? 1 : 0;
}

// Each connection is a descriptor: allow as many as the system lets us.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
    // Diagnostics are read line by line by people and by tests.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);

    ServerOptions options;
    std::string error;
    switch (parseServerOptions(argc, argv, options, error)) {
        case CommandLine::HELP:
            printServerUsage(stdout, argv[0]);
            return 0;
        case CommandLine::VERSION:
            std::printf("chess-server %s\n", CHESS_VERSION);
            return 0;
        case CommandLine::BAD:
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            printServerUsage(stderr, argv[0]);
            return 2;
        case CommandLine::RUN:
            break;
    }
    struct sigaction stop {};
    stop.sa_handler = requestStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    if (options.oneGame) return runOneGame(options);

    std::unique_ptr<GameArchive> archive;
    if (!options.database.empty() && !(archive = openGameArchive(options, error))) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    if (options.exportPgn) {
        if (archive->exportPgn(stdout, error)) return 0;
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    raiseDescriptorLimit();
    // Made before the server, so that it outlives the server's games.
    std::unique_ptr<ClusterMember> node;
    std::unique_ptr<ClusterRelay> relay;
    int firstGame = 1;
    if (!options.cluster.empty()) {
        RedisAddress redis;
        parseRedisUrl(options.cluster, redis, error);  // checked with the command line
        const std::string name = options.node.empty() ? defaultNodeName(options.port) : options.node;
        node = std::make_unique<ClusterMember>(redis, name, serverNodeName(options.port));
        if (!node->start(error)) {
            std::fprintf(stderr, "%s: cannot join the cluster: %s\n", argv[0], error.c_str());
            return 1;
        }
        relay = std::make_unique<ClusterRelay>(redis, name);
        if (!relay->start(firstGame, error)) {
            std::fprintf(stderr, "%s: cannot join the cluster: %s\n", argv[0], error.c_str());
            return 1;
        }
    }
    PublicServer server(options, archive.get());
    if (node) server.joinCluster(node.get());
    if (relay) server.joinRelay(relay.get(), firstGame);
    WebServer web;
    LivePublisher publisher(web);
    if (options.httpPort != 0) {
        WebOptions w;
        w.port = options.httpPort;
        w.bind = options.httpBind;
        w.maxPerAddress = options.httpMaxPerAddress;
        w.database = options.database;  // an SQLite file or a PostgreSQL URL
        if (!web.start(w, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            return 1;
        }
        std::printf("web site on http://%s:%d/\n", options.httpBind.c_str(), web.port());
        server.publishTo(&publisher);
    }
    const int status = server.run(stopRequested);
    web.stop();
    return status;
}
