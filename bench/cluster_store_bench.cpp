// cluster_store_bench: what Redis costs a node per move. Against a running
// Redis (by default the try-out cluster's, scripts/cluster.sh start), one
// connection as one node has it:
//   - storing a move (GameStore::appendMove, before the move is announced),
//   - loading a whole game (a node taking a game over),
//   - a relayed frame, from PUBLISH to its arrival at the subscribed node,
//   - pairing two players (PairingQueue::pairOrWait, one call each).
// Prints the median, 99th percentile and maximum of each, in milliseconds.
//   cluster_store_bench [--redis redis://HOST:PORT] [--games N] [--moves M]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cluster/frame_relay.h"
#include "cluster/game_store.h"
#include "cluster/pairing_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void report(const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    double total = 0;
    for (double v : ms) total += v;
    std::printf("%-22s %7zu  median %.3f ms  p99 %.3f ms  max %.3f ms  (%.0f per second on one connection)\n", what,
                ms.size(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(), 1000.0 * double(ms.size()) / total);
}

// A game of random legal moves, as the referee would store them.
std::vector<Move> randomGame(std::mt19937& random, int moves) {
    ChessPosition p = startPosition(RuleSet::Standard);
    std::vector<Move> out;
    for (int i = 0; i < moves; ++i) {
        const std::vector<Move> legal = legalMoves(p);
        if (legal.empty()) break;
        const Move m = legal[random() % legal.size()];
        applyMove(p, m);
        out.push_back(m);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string url = "redis://127.0.0.1:6390";
    int games = 200, moves = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--redis") == 0) url = argv[i + 1];
        else if (std::strcmp(argv[i], "--games") == 0) games = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--moves") == 0) moves = std::max(1, std::atoi(argv[i + 1]));
    }
    RedisAddress address;
    std::string error;
    if (!parseRedisUrl(url, address, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    RedisLink link(address);
    if (!link.command({"PING"})) {
        std::fprintf(stderr, "%s (start one: scripts/cluster.sh start)\n", link.error().c_str());
        return 1;
    }
    std::printf("Redis %s, %d games of up to %d moves\n", url.c_str(), games, moves);
    GameStore store(link);
    std::mt19937 random(29);
    std::vector<double> append, load, relay, pair;
    std::vector<long long> numbers;
    for (int g = 0; g < games; ++g) {
        StoredGame game;
        game.rules = RuleSet::Standard;
        game.white = "white" + std::to_string(g);
        game.black = "black" + std::to_string(g);
        game.whiteToken = std::to_string(random()) + "w" + std::to_string(g);
        game.blackToken = std::to_string(random()) + "b" + std::to_string(g);
        game.referee = "bench";
        if (!store.create(game, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        numbers.push_back(game.number);
        int ply = 0;
        for (const Move& m : randomGame(random, moves)) {
            const auto t0 = Clock::now();
            if (!store.appendMove(game.number, ply++, {m, 60000, 60000, 0}, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            append.push_back(msSince(t0));
        }
    }
    for (long long n : numbers) {
        StoredGame back;
        const auto t0 = Clock::now();
        if (!store.load(n, back, error)) std::fprintf(stderr, "%s\n", error.c_str());
        load.push_back(msSince(t0));
    }

    // Relay: the receiving node on a thread of its own, as it will be in its loop.
    RelaySubscriber subscriber(address, "bench-b");
    if (!subscriber.subscribe(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::atomic<int> received{0};
    std::vector<double> arrivals(size_t(games * 10), 0.0);
    const auto epoch = Clock::now();
    std::thread receiver([&] {
        std::string e;
        while (received.load() < int(arrivals.size())) {
            std::vector<RelayMessage> got;
            if (!subscriber.receive(got, 200, e)) break;
            for (const RelayMessage& m : got) {
                double sent = 0;
                std::memcpy(&sent, m.frame.data(), sizeof sent);
                arrivals[size_t(received.fetch_add(1))] = msSince(epoch) - sent;
            }
        }
    });
    RelayPublisher publisher(link);
    for (size_t i = 0; i < arrivals.size(); ++i) {
        const double now = msSince(epoch);
        std::string frame(reinterpret_cast<const char*>(&now), sizeof now);
        frame += std::string(12, 'f');  // about a CH_MOVE frame
        if (!publisher.publish("bench-b", {1, 0, "bench-a", frame, ""}, error)) std::fprintf(stderr, "%s\n", error.c_str());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    receiver.join();
    relay.assign(arrivals.begin(), arrivals.begin() + received.load());

    PairingQueue queue(link);
    for (int i = 0; i < games * 2; ++i) {
        std::string partner;
        const auto t0 = Clock::now();
        queue.pairOrWait("bench/none", "bench/" + std::to_string(i), partner, error);
        pair.push_back(msSince(t0));
    }

    report("store a move", append);
    report("load a game", load);
    report("relay a frame", relay);
    report("pair or wait", pair);
    // The bench's keys go; the counter of game numbers stays.
    for (long long n : numbers) {
        link.command({"DEL", "chess:game:" + std::to_string(n), "chess:game:" + std::to_string(n) + ":moves"});
        link.command({"SREM", "chess:games", std::to_string(n)});
    }
    link.command({"DEL", "chess:waiting:bench/none"});
    return 0;
}
