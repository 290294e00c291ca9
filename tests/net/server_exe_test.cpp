// With --one-game the dedicated server runs one game without a window and
// exits 0 when it ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/net/server_fixture.h"

namespace {

// `option`, when given, follows the port on the command line.
pid_t launch(const std::string& port, const char* option = nullptr) {
    // The parent returns as soon as the fork is done and does not wait for the server to listen,
    // so the port may still be closed when a caller first tries to connect.
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        // A null option ends the argument list by itself, and the null after it is then not looked
        // at. The cast matters because a variadic call does not convert a plain 0 or NULL to a
        // pointer.
        execl(CHESS_SERVER_PATH, "chess-server", "--one-game", "--port", port.c_str(), option,
              static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit skips the exit handlers and buffered output that
        // the child copied from the test process, and 127 matches no status the tests expect.
        _exit(127);
    }
    return pid;
}

// The exit status, or -1 when the process is still running after `seconds`.
int exitStatusWithin(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        // With WNOHANG a running child gives 0, so only a finished one matches its pid. The match
        // also reaps it, so a pid can be asked for once. Death by a signal has no exit status and
        // comes out as 128, apart from the -1 of a timeout.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (std::chrono::steady_clock::now() > end) {
            // The blocking wait after the kill reaps the child, so a hung server leaves neither a
            // process on its port nor a zombie behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(ChessServerExecutable, PlaysOneGameAndExitsZeroWhenItEnds) {
    const int port = freePort();
    const pid_t pid = launch(std::to_string(port));
    ASSERT_GT(pid, 0);
    Peer first(connectTo(port)), second(connectTo(port));
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(first.send(frame(CH_JOIN, bytesOf("alice"))));
    ASSERT_TRUE(second.send(frame(CH_JOIN, bytesOf("bob"))));
    // The process's first rand() seats the first player on BLACK.
    const Frame reply = first.read();
    // The join reply names the reader's own team first and then the opponent, so alice reads
    // "black bob".
    EXPECT_EQ(std::string(reply.payload.begin(), reply.payload.end()), "black bob");
    // Board, turn and clock have to be taken off the stream first, or the read after the hang-up
    // would return one of them instead of CH_QUIT.
    for (int k = 0; k < 3; ++k) EXPECT_NE(first.read().type, -1);
    second.hangUp();
    EXPECT_EQ(first.read().type, CH_QUIT);
    EXPECT_EQ(exitStatusWithin(pid, 5.0), 0);
}

// SIGTERM in the middle of the game, or while one player waits for the other:
// the players are told with CH_QUIT, and the process exits.
TEST(ChessServerExecutable, SigtermTellsThePlayers) {
    for (const int seated : {2, 1}) {
        const int port = freePort();
        const pid_t pid = launch(std::to_string(port));
        // A failed fork gives -1, and kill(-1, SIGTERM) would signal every process this user may
        // signal, so the test has to stop here.
        ASSERT_GT(pid, 0);
        Peer players[2] = {Peer(connectTo(port)), Peer()};
        ASSERT_TRUE(players[0].send(frame(CH_JOIN, bytesOf("alice"))));
        if (seated == 2) {
            players[1] = Peer(connectTo(port));
            ASSERT_TRUE(players[1].send(frame(CH_JOIN, bytesOf("bob"))));
            for (Peer& p : players)
                for (int k = 0; k < 4; ++k) EXPECT_NE(p.read().type, -1);  // join reply, board, turn, clock
        } else {
            // A lone player gets no join reply until the second one arrives. The 0.3 s of silence
            // also give the server time to read the join before the signal comes.
            EXPECT_TRUE(players[0].quiet(0.3));  // seated, waiting
        }
        kill(pid, SIGTERM);
        for (int i = 0; i < seated; ++i) EXPECT_EQ(players[i].read().type, CH_QUIT) << seated << " seated";
        EXPECT_EQ(exitStatusWithin(pid, 2.0), 0);
    }
}

TEST(ChessServerExecutable, RefusesABadCommandLine) {
    // The ports are no number at all, one below and one above the range 1 to 65535. The times lack
    // the second part, give no time, or carry a trailing space, so the whole argument has to
    // match.
    const std::pair<const char*, const char*> cases[] = {
        {"--port", "seventy"}, {"--port", "0"}, {"--port", "65536"},
        {"--time", "5"},       {"--time", "0+3"}, {"--time", "5+3 "},
    };
    for (const auto& c : cases) {
        const pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stderr);
            execl(CHESS_SERVER_PATH, "chess-server", c.first, c.second, static_cast<char*>(nullptr));
            _exit(127);
        }
        EXPECT_EQ(exitStatusWithin(pid, 5.0), 2) << c.first << ' ' << c.second;
    }
}

// Nobody moves: white's flag falls after its 0.6 s and black wins on time.
TEST(ChessServerExecutable, TimeEndsAGameOnTheFlag) {
    const int port = freePort();
    // launch passes a single word after the port and --time needs a value behind it, so this test
    // forks by itself. 0.01 minutes are 0.6 seconds.
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        execl(CHESS_SERVER_PATH, "chess-server", "--one-game", "--port", std::to_string(port).c_str(), "--time",
              "0.01+0", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    Peer seat[2] = {Peer(connectTo(port)), Peer()};
    seat[1] = Peer(connectTo(port));
    for (Peer& p : seat) ASSERT_TRUE(p.send(frame(CH_JOIN, bytesOf("x"))));
    for (Peer& p : seat) {
        for (int type : {CH_JOIN, CH_BOARD, CH_CHANGE_TURN}) EXPECT_EQ(p.read().type, type);
        expectFrame(p, CH_TIME_REMAINING, doubleBytes(0.6), "white's game time");
    }
    // A loss on time gives the same CH_WITHDRAW as a resignation. Neither seat said hello, so no
    // CH_RESULT follows and the next frame is the CH_QUIT after the hang-up.
    for (Peer& p : seat) expectFrame(p, CH_GAME_OVER, {CH_WITHDRAW}, "lost on time");
    seat[1].hangUp();
    EXPECT_EQ(seat[0].read().type, CH_QUIT);
    EXPECT_EQ(exitStatusWithin(pid, 5.0), 0);
}

// The knights go out and back twice: the opening position a third time,
// which without the option would end the game drawn.
TEST(ChessServerExecutable, NoDrawRulesLetsARepeatedPositionPlayOn) {
    const int port = freePort();
    const pid_t pid = launch(std::to_string(port), "--no-draw-rules");
    ASSERT_GT(pid, 0);
    Game g;
    for (const char* name : {"alice", "bob"}) {
        Peer& p = g.seat[name[0] == 'a' ? 0 : 1];
        p = Peer(connectTo(port));
        ASSERT_TRUE(p.connected());
        Bytes join = frame(CH_JOIN, bytesOf(name)), hello = frame(CH_HELLO);
        join.insert(join.end(), hello.begin(), hello.end());
        ASSERT_TRUE(p.send(join));
    }
    for (int i = 0; i < 2; ++i) {
        const Frame reply = g.seat[i].read();
        ASSERT_EQ(reply.type, CH_JOIN);
        // rfind with position 0 is a test for the prefix. Game starts with white = 1, so nothing
        // needs to be set when seat 0 turns out black.
        if (std::string(reply.payload.begin(), reply.payload.end()).rfind("white", 0) == 0) g.white = i;
        for (int k = 0; k < 3; ++k) ASSERT_NE(g.seat[i].read().type, -1) << "opening frame " << k;
    }
    // White's and black's knight go out, then both go back, in rows and columns with white's back
    // row at 7. Plies 0 to 3 and 4 to 7 are the same four moves, so the opening position stands at
    // the start, after four plies and after eight.
    const Bytes knights[] = {move(7, 6, 5, 5), move(0, 6, 2, 5), move(5, 5, 7, 6), move(2, 5, 0, 6)};
    Team side = WHITE;
    for (int ply = 0; ply < 8; ++ply) {
        const int seat = side == WHITE ? g.white : 1 - g.white;
        ASSERT_TRUE(g.seat[seat].send(frame(CH_MOVE, knights[ply % 4])));
        expectApplied(g, seat, knights[ply % 4], opponentOf(side));
        side = opponentOf(side);
    }
    for (Peer& p : g.seat) expectPingEcho(p);  // no game over came first
    g.seat[1].hangUp();
    EXPECT_EQ(g.seat[0].read().type, CH_QUIT);
    EXPECT_EQ(exitStatusWithin(pid, 5.0), 0);
}

TEST(ChessServerExecutable, HelpListsTheOptionsAndExitsZero) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        execl(CHESS_SERVER_PATH, "chess-server", "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    // A pipe reports its end only when all write ends are closed, so with this one open the read
    // loop would never finish.
    close(out[1]);
    std::string text;
    char buf[512];
    // The text is read to its end before the exit status is awaited, so a child with more output
    // than the pipe holds cannot hang on its write.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    EXPECT_EQ(exitStatusWithin(pid, 5.0), 0);
    EXPECT_NE(text.find("--port N"), std::string::npos) << text;
    EXPECT_NE(text.find("--no-draw-rules"), std::string::npos) << text;
    EXPECT_NE(text.find("--time M+S"), std::string::npos) << text;
}

}  // namespace
