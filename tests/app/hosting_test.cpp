// The server a window hosts, with its port already taken by another program:
// a local game never joins that program, but hosts its own game on the
// loopback address and a free port; serve mode says the port is taken and
// joins nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "app/startup.h"
#include "game/hosting.h"
#include "game/session.h"
#include "game/visual_message.h"
#include "tests/net/loopback.h"

namespace {

// The local address of the socket listening on port, as /proc/net/tcp shows
// it ("0100007F" is 127.0.0.1, "00000000" every address); empty when none.
std::string listeningAddress(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        char local[64] = "", state[8] = "";
        if (std::sscanf(line.c_str(), "%*d: %63s %*s %7s", local, state) != 2) continue;
        const std::string address(local);
        const size_t colon = address.find(':');
        if (std::string(state) == "0A" && std::stoi(address.substr(colon + 1), nullptr, 16) == port)
            return address.substr(0, colon);
    }
    return "";
}

template <class Done>
bool pollUntil(Done done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (ChessClient& c : clients) c.recvMessage(0.001);
        if (done()) return true;
    }
    return false;
}

class Hosting : public ::testing::Test {
protected:
    void TearDown() override {
        for (ChessClient& c : clients) c.sock.close();
        stopHostedServer();
        releaseMessage();
    }
    Listener occupant;  // another game's server on the port asked for
};

TEST_F(Hosting, LocalGameHostsItsOwnGameOnLoopbackWhenThePortIsTaken) {
    PlayModeChoice choice;
    choice.port = occupant.port;
    ::testing::internal::CaptureStdout();
    setupPlayMode(choice);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(occupant.acceptOne(0.3), -1) << "the other server was joined";
    const int port = hostedServerPort();
    ASSERT_GT(port, 0);
    EXPECT_NE(port, occupant.port);
    EXPECT_NE(log.find("port " + std::to_string(occupant.port) + " is taken: the local game uses port " +
                       std::to_string(port)),
              std::string::npos)
        << log;
    EXPECT_EQ(listeningAddress(port), "0100007F") << "listens on 127.0.0.1 only";
    EXPECT_TRUE(pollUntil([] { return clients[0].joined && clients[1].joined; }, 5)) << "both sides seated";
}

TEST_F(Hosting, ServeModeSaysThePortIsTakenAndJoinsNothing) {
    PlayModeChoice choice;
    choice.mode = PlayMode::Serve;
    choice.port = occupant.port;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    setupPlayMode(choice);
    ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occupant.acceptOne(0.3), -1) << "the other server was joined";
    EXPECT_FALSE(clients[0].awaitingJoin);
    const std::string said = "Port " + std::to_string(occupant.port) + " is taken";
    EXPECT_NE(errors.find(said), std::string::npos) << errors;
    ASSERT_NE(vm, nullptr);
    EXPECT_NE(std::string(vm->text).find(said), std::string::npos) << vm->text;
}

// The options panel's "serve" hosts this way: on every address, joined by
// this window's player.
TEST_F(Hosting, HostGameListensEverywhereAndJoinsIt) {
    const int port = freePort();
    ::testing::internal::CaptureStdout();
    hostGame(port);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(hostedServerPort(), port);
    EXPECT_EQ(listeningAddress(port), "00000000");
    EXPECT_EQ(clients[0].awaitingJoin, 1);
    EXPECT_EQ(localGame, 0);
}

}  // namespace
