// The private services the cluster tests stand on: each answers on its port,
// and Redis comes back after a stop. PostgreSQL's start, stop and restart are
// exercised by tests/server/pg_archive_test.cpp, which pays for its initdb.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/loopback.h"
#include "tests/support/services.h"

namespace {

// Redis's inline command form: one line in, one reply line out.
std::string redisSays(int port, const std::string& command) {
    Peer p(connectTo(port, 0.5));
    if (!p.connected() || !p.send(bytesOf(command + "\r\n"))) return "";
    std::string reply;
    uint8_t c = 0;
    while (p.readExact(&c, 1) && c != '\n') reply += char(c);
    return reply;
}

TEST(Services, RedisAnswersAndComesBackEmptyOnTheSamePort) {
    RedisService& redis = sharedRedis();
    ASSERT_TRUE(redis.running());
    EXPECT_EQ(redisSays(redis.port(), "SET probe 1"), "+OK\r");
    const int port = redis.port();
    redis.stop();
    EXPECT_EQ(redisSays(port, "PING"), "");
    std::string error;
    ASSERT_TRUE(redis.start(error)) << error;
    EXPECT_EQ(redis.port(), port);
    EXPECT_EQ(redisSays(port, "EXISTS probe"), ":0\r");
}

TEST(Services, HaproxyPassesConnectionsToALiveBackend) {
    Listener dead;  // listens, but is closed below: its health checks fail
    const int deadPort = dead.port;
    close(dead.fd);
    dead.fd = -1;
    Listener live;
    HaproxyService proxy;
    std::string error;
    ASSERT_TRUE(proxy.start({deadPort, live.port}, error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a few health checks
    // Health checks connect to the live backend too: the client's connection
    // is the one that carries its byte.
    for (int i = 0; i < 2; ++i) {
        Peer client(connectTo(proxy.port()));
        ASSERT_TRUE(client.send(bytesOf("x")));
        bool reached = false;
        for (int tries = 0; tries < 20 && !reached; ++tries) {
            Peer server(live.acceptOne(2.0));
            uint8_t c = 0;
            reached = server.connected() && server.readExact(&c, 1, 0.3) && c == 'x';
        }
        EXPECT_TRUE(reached) << "connection " << i << " did not reach the live backend";
    }
}

}  // namespace
