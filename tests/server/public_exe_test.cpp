// chess-server as a program: SIGTERM with games running, and the archive
// through its command line.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/public_fixture.h"

namespace {

// Runs the real chess-server binary as a child process and judges it by its exit status, its
// output and the frames its players receive. Each launch hands back a process id and the read end
// of a pipe, and finish must follow once to reap the child, collect the text and close the pipe.
// Servers run until a test sends SIGTERM, while the export, help and bad-database runs end on
// their own. Where games are played, the first player is seen waiting before the second joins, so
// the order of arrival is sure.
struct Launched {
    pid_t pid = -1;
    int out = -1;  // the program's standard output and error
};

Launched launch(std::vector<std::string> args) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    Launched r;
    r.pid = fork();
    if (r.pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        // The pointers lead into `args`, a copy owned by this call, so they stay valid until
        // execv; the list must end in a null pointer.
        std::vector<char*> argv{const_cast<char*>("chess-server")};
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(CHESS_SERVER_PATH, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, and finish then reports 127, which no test accepts.
        _exit(127);
    }
    // The parent's write end must go, or the read loop in finish would never see end of file.
    close(pipeFds[1]);
    r.out = pipeFds[0];
    return r;
}

// The exit status and everything the program wrote, or -1 when it runs on after `seconds`.
int finish(Launched& r, double seconds, std::string& output) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0, result = -1;
    for (;;) {
        // With WNOHANG the call returns 0 while the child still runs, so the deadline below gets
        // its turn about every 10 ms.
        if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
            // A death by signal counts as 128 plus its number, so SIGTERM (15) gives 143 and can't
            // pass for a clean exit.
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(r.pid, SIGKILL);
            // Reaps the killed child; `result` stays -1, which tells a timeout from any real
            // status.
            waitpid(r.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    char buf[4096];
    // Reading starts only once the child is gone, so a program's whole output has to fit in the
    // pipe's buffer.
    for (ssize_t n; (n = read(r.out, buf, sizeof buf)) > 0;) output.append(buf, size_t(n));
    close(r.out);
    return result;
}

Peer joinAt(int port, const std::string& name) {
    Peer p(connectTo(port));
    // Both frames go in one write; the hello is what makes readOpening's default expectation of a
    // session token hold.
    Bytes request = frame(CH_JOIN, bytesOf(name)), hello = frame(CH_HELLO);
    request.insert(request.end(), hello.begin(), hello.end());
    EXPECT_TRUE(p.send(request));
    return p;
}

TEST(PublicServerProgram, SigtermTellsEveryoneRecordsUnfinishedGamesAndExitsZero) {
    // The process id keeps test processes running side by side off each other's files.
    const std::string db = testing::TempDir() + "sigterm" + std::to_string(getpid()) + ".sqlite";
    std::remove(db.c_str());
    const int port = freePort();
    Launched server = launch({"--port", std::to_string(port), "--db", db});
    Peer ann = joinAt(port, "ann");
    ASSERT_TRUE(ann.connected());
    ASSERT_TRUE(ann.quiet(0.1));
    Peer ben = joinAt(port, "ben");
    std::string annReply = readOpening(ann);
    readOpening(ben);
    // The sides are drawn, so the join reply decides who moves: one starting with "white" means
    // ann, otherwise ben.
    Peer& white = annReply.rfind("white", 0) == 0 ? ann : ben;
    // Row 0 is rank 8, so (6, 4) to (4, 4) is e2 to e4, found again as "1. e4" in the export.
    ASSERT_TRUE(white.send(frame(CH_MOVE, move(6, 4, 4, 4))));
    EXPECT_EQ(white.read().type, CH_MOVE);
    // A third player has no partner, so the shutdown is also checked for someone outside a game.
    Peer waiting = joinAt(port, "cat");
    ASSERT_TRUE(waiting.quiet(0.1));

    const auto sent = std::chrono::steady_clock::now();
    kill(server.pid, SIGTERM);
    for (Peer* p : {&ann, &ben, &waiting}) {
        Frame f;
        // Type -1 ends the loop too, so a missing notice fails the check below instead of looping
        // on.
        do f = p->read(); while (f.type != -1 && f.type != CH_TEXT);  // the move's frames first
        EXPECT_EQ(textOf(f), "the server is shutting down");
        EXPECT_EQ(p->read().type, CH_QUIT);
    }
    std::string log;
    EXPECT_EQ(finish(server, 5.0, log), 0) << log;
    // Measured from before the signal, so it covers the notices as well; the 5 s given to finish
    // is only an outer guard.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(), 2.0);
    EXPECT_NE(log.find("game 1: recorded in the archive: *, unfinished"), std::string::npos) << log;

    Launched exporter = launch({"--db", db, "--export-pgn"});
    std::string pgn;
    EXPECT_EQ(finish(exporter, 5.0, pgn), 0) << pgn;
    EXPECT_NE(pgn.find("[Result \"*\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("1. e4 *"), std::string::npos) << pgn;
    std::remove(db.c_str());
}

// For each of `games` games of a fresh server: 'F' when the first to join
// plays white, 'S' when the second does.
std::string sidesOfOneStart(int games) {
    const int port = freePort();
    Launched server = launch({"--port", std::to_string(port)});
    std::string sides;
    for (int k = 0; k < games; ++k) {
        Peer first = joinAt(port, "ann");
        EXPECT_TRUE(first.quiet(0.05));
        Peer second = joinAt(port, "ben");
        sides += readOpening(first).rfind("white", 0) == 0 ? 'F' : 'S';
        // Both are seated before the next round, so no leftover player can pair with the next
        // "ann".
        readOpening(second);
    }
    kill(server.pid, SIGTERM);
    std::string log;
    EXPECT_EQ(finish(server, 5.0, log), 0) << log;
    return sides;
}

TEST(PublicServerProgram, EachStartDrawsItsOwnSides) {
    // Each call starts a new process; sides drawn from a fixed seed would give equal strings every
    // time.
    const std::string one = sidesOfOneStart(16), two = sidesOfOneStart(16);
    EXPECT_NE(one, two) << "two starts drew the same 16 sides (by chance once in 65,536 runs)";
}

// The archive is locked by another process when SIGTERM comes: the server
// still exits within 2 s, the unfinished game waits in the spool, and the
// next start moves it into the archive.
TEST(PublicServerProgram, SigtermWithTheArchiveLockedKeepsTheGame) {
    const std::string db = testing::TempDir() + "locked" + std::to_string(getpid()) + ".sqlite";
    for (const char* suffix : {"", ".spool"}) std::remove((db + suffix).c_str());
    Launched creator = launch({"--db", db, "--export-pgn"});  // creates the archive
    std::string created;
    ASSERT_EQ(finish(creator, 5.0, created), 0) << created;
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, without waiting for a first write, and it is held
    // until the server has exited.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const int port = freePort();
    Launched server = launch({"--port", std::to_string(port), "--db", db});
    Peer ann = joinAt(port, "ann");
    ASSERT_TRUE(ann.quiet(0.1));
    Peer ben = joinAt(port, "ben");
    readOpening(ann);
    readOpening(ben);
    const auto sent = std::chrono::steady_clock::now();
    kill(server.pid, SIGTERM);
    std::string log;
    EXPECT_EQ(finish(server, 5.0, log), 0) << log;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(), 2.0);
    EXPECT_NE(log.find("game 1: kept in the spool for the archive: *, unfinished"), std::string::npos) << log;
    // The lock must be released before the next start, which has to write the spooled game into
    // the archive.
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    Launched again = launch({"--port", std::to_string(freePort()), "--db", db});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the start itself moves the spool
    kill(again.pid, SIGTERM);
    std::string second;
    EXPECT_EQ(finish(again, 5.0, second), 0) << second;
    EXPECT_NE(second.find("the archive can be written again: 1 games from " + db + ".spool recorded"), std::string::npos)
        << second;
    Launched exporter = launch({"--db", db, "--export-pgn"});
    std::string pgn;
    EXPECT_EQ(finish(exporter, 5.0, pgn), 0) << pgn;
    // Matches the end of either player's tag, since ann may have drawn white or black.
    EXPECT_NE(pgn.find("\"ann\"]"), std::string::npos) << pgn;
    EXPECT_NE(pgn.find("[Result \"*\"]"), std::string::npos) << pgn;
    for (const char* suffix : {"", ".spool"}) std::remove((db + suffix).c_str());
}

TEST(PublicServerProgram, ADatabaseFileThatIsNotOneStopsTheStart) {
    const std::string path = testing::TempDir() + "notdb" + std::to_string(getpid());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the server opens it.
    std::ofstream(path) << "plain text, " << std::string(3000, '-') << "\n";
    Launched server = launch({"--port", std::to_string(freePort()), "--db", path});
    std::string output;
    // No signal is sent: the server has to give up by itself, and -1 here would mean it was still
    // running after 5 s.
    EXPECT_EQ(finish(server, 5.0, output), 1);
    EXPECT_NE(output.find(path + ": not a game database"), std::string::npos) << output;
    std::remove(path.c_str());
}

TEST(PublicServerProgram, HelpNamesThePublicServerOptions) {
    Launched help = launch({"--help"});
    std::string text;
    EXPECT_EQ(finish(help, 5.0, text), 0);
    for (const char* option : {"--one-game", "--db FILE", "--export-pgn", "--reconnect-window", "--max-per-address",
                               "--limit-loopback", "--join-timeout", "--chat-lines", "--max-connections",
                               "--max-deserted-games", "FILE.spool"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

}  // namespace
