// Server response time on loopback: the time from sending a request to
// receiving its reply, for pings, move lists and clock requests, with and
// without idle and stalled connections open. Prints the figures; asserts nothing.
//
//   server_latency                 runs its own servers, without and with 20 hostile connections
//   server_latency --port N [--hostile K] [--rounds R]
//                                  measures a running chess-server (one game per server)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "net/chessserver.h"
#include "net/port.h"
#include "tests/net/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

// The figures; standard output carries the in-process servers' log, which is discarded.
std::FILE* figures = stdout;

struct Options {
    int port = 0;  // 0: start a server in this process
    int hostile = 20;
    int rounds = 2000;
};

// Half only connect, half stop in the middle of a join header.
std::vector<Peer> openHostile(int port, int count) {
    std::vector<Peer> peers;
    for (int k = 0; k < count; ++k) {
        peers.emplace_back(connectTo(port));
        if (k % 2) peers.back().send({0, 0, 0});
    }
    return peers;
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void report(const char* what, std::vector<double> samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[size_t(q * double(samples.size() - 1))]; };
    std::fprintf(figures, "  %-18s n=%-5zu median %7.1f us   p90 %7.1f us   p99 %7.1f us   max %8.1f us\n", what,
                samples.size(), at(0.5), at(0.9), at(0.99), samples.back());
}

bool measure(int port, int hostile, int rounds) {
    std::fprintf(figures, "%d idle or stalled connections open:\n", hostile);
    std::vector<Peer> early = openHostile(port, hostile);
    Peer seat[2];
    const auto joinStart = Clock::now();
    seat[0] = Peer(connectTo(port));
    seat[1] = Peer(connectTo(port));
    seat[0].send(frame(CH_JOIN, bytesOf("bench one")));
    seat[1].send(frame(CH_JOIN, bytesOf("bench two")));
    for (Peer& p : seat) {
        for (int k = 0; k < 4; ++k) {
            if (p.read(5.0).type < 0) {
                std::fprintf(figures, "  no game: the opening frames did not arrive\n");
                return false;
            }
        }
    }
    std::fprintf(figures, "  seating both players and the opening frames: %.1f us\n", micros(Clock::now() - joinStart));
    // More of them while the game runs.
    std::vector<Peer> late = openHostile(port, hostile);

    struct Request {
        const char* name;
        Bytes bytes;
        std::vector<double> samples;
    };
    Request requests[] = {
        {"CH_PING", frame(CH_PING, doubleBytes(1.0)), {}},
        {"CH_VALID_MOVES", frame(CH_VALID_MOVES, {6, 1}), {}},
        {"CH_TIME_REMAINING", frame(CH_TIME_REMAINING), {}},
    };
    std::vector<double> all;
    for (int r = 0; r < rounds; ++r) {
        Request& req = requests[r % 3];
        const Peer& p = seat[r % 2];
        const auto t0 = Clock::now();
        p.send(req.bytes);
        if (p.read(2.0).type < 0) {
            std::fprintf(figures, "  no reply to %s\n", req.name);
            return false;
        }
        const double us = micros(Clock::now() - t0);
        req.samples.push_back(us);
        all.push_back(us);
    }
    for (const Request& req : requests) report(req.name, req.samples);
    report("all requests", all);
    return true;
}

bool runInProcess(int hostile, int rounds) {
    auto server = std::make_unique<ChessServer>();
    server->port = freePort();
    server->start();
    const bool ok = measure(server->port, hostile, rounds);
    server->stop();
    pthread_join(server->thread, nullptr);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port") && !parsePort(argv[i + 1], o.port)) {
            std::fprintf(stderr, "invalid port: %s\n", argv[i + 1]);
            return 2;
        }
        if (!std::strcmp(argv[i], "--hostile")) o.hostile = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds")) o.rounds = std::atoi(argv[i + 1]);
    }
    if (!o.port) {
        // The in-process servers log every request; only the figures matter here.
        figures = fdopen(dup(fileno(stdout)), "w");
        if (!figures || !std::freopen("/dev/null", "w", stdout)) return 1;
        setvbuf(figures, nullptr, _IOLBF, 0);
    }
    if (o.port) return measure(o.port, o.hostile, o.rounds) ? 0 : 1;
    bool ok = true;
    for (int hostile : {0, o.hostile}) ok = runInProcess(hostile, o.rounds) && ok;
    return ok ? 0 : 1;
}
