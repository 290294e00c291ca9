// Times the computer player against the plain reference search on fixed
// middlegame positions at the game's depth, and the variant perft(5) with the
// plain move generator, with getValidMoves and with the computer player's
// generator. Prints each time and the speed-up, and checks that both searches
// chose the same move. Times are processor time of this process, so that other
// programs on the machine disturb them less; the fast search is timed as the
// best of three runs.
//
// Usage: search_bench [positions]   (default: all of them)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/ai.h"
#include "tests/chess/literal_rules.h"
#include "tests/support/board_text.h"
#include "tests/support/compact_perft.h"
#include "tests/support/perft.h"

namespace {

struct BenchPosition {
    const char* board;
    Team toMove;
};

// Reached from the initial position by a few random moves and then a shallow search.
const BenchPosition middlegames[] = {
    {"..bqkbr. rppppppp ..n..... p.P..N.. P..P..n. .P...... ....PPPP RNBQKB.R", BLACK},
    {"r.bqkb.r .pppppp. p......p ...n.... P..P.... ....P... .PP..PPP R..QKBNR", WHITE},
    {"....k.nr r..p.pbp npp..... p...p.p. P..qP... ..N...P. .PPP.P.P R.BQKb.R", WHITE},
    {".rbqk.nr ppp...pp ..n.pp.. ...p...P .b.P.... ..N..... PPPQPPP. R.B.KBNR", WHITE},
    {".r.qkbnr pn.pp..p ....P.p. ..p..... .p....P. ....P... PPP.NK.. RNBQ.B.R", BLACK},
    {".r.qk..r pbpp.p.p np....p. ....N... ..P.N... ......P. .P..PPBP R.BQK..R", WHITE},
    {"Q.bqk..r p.pp.ppp .p.....n ....P... .B...... ......P. PPP..P.P RN..KBNR", BLACK},
    {"..b.kbnr rp.p.ppp pp..p... ......P. n....... P.P.PP.. ...P...P .qBQKBNR", BLACK},
    {"..q.kbnr pbppp.pp ..n..... P...p... ........ .P...... .P.PKPPP RNB..BNR", WHITE},
    {"r.b.k..r ppppqp.p ....p... ....b.p. ..PNP... P....P.P .P....P. RNB.KB.R", BLACK},
    {".rbqkbnr pp..p.pp ...p.... P.p..p.. ...n...P ....N.P. .PPPPP.. RNBQKB.R", BLACK},
    {"rn..k..r ppp...pp .....p.n .Pbqp... P....... ..N..N.. .B.P..PP R..QKB.R", BLACK},
};

// The searches print a line per root move; keep them off the report.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        close(devNull);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

using GameSearch = void (*)(Board&, Team, int&, int&, int&, int&);

struct Timed {
    double seconds;
    int move[4];
};

Timed timeSearch(GameSearch search, const BenchPosition& p) {
    Board board;
    boardFromText(board, p.board);
    Timed t{0, {-1, -1, -1, -1}};
    QuietStdout quiet;
    const double start = cpuSeconds();
    search(board, p.toMove, t.move[0], t.move[1], t.move[2], t.move[3]);
    t.seconds = cpuSeconds() - start;
    return t;
}

double timePerft(MoveGenerator generate, long& nodes) {
    Board board;
    initBoard(board);
    const double start = cpuSeconds();
    nodes = perftWith(generate, board, WHITE, 5);
    return cpuSeconds() - start;
}

double timeCompactPerft(long& nodes) {
    Board board;
    initBoard(board);
    compact::Position p;
    compact::load(p, board, WHITE);
    const double start = cpuSeconds();
    nodes = compactPerft(p, WHITE, 5);
    return cpuSeconds() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t total = sizeof(middlegames) / sizeof(middlegames[0]);
    const size_t count = argc > 1 ? std::min(total, size_t(std::max(1, std::atoi(argv[1])))) : total;
    std::vector<double> ratios;
    double slowest = 0;
    bool same = true;
    std::printf("%-3s %12s %12s %9s\n", "pos", "plain s", "fast s", "speed-up");
    for (size_t i = 0; i < count; ++i) {
        const Timed plain = timeSearch(literal::alphaBetaMove, middlegames[i]);
        Timed fast = timeSearch(alphaBetaMove, middlegames[i]);
        for (int run = 0; run < 2; ++run) {
            const Timed again = timeSearch(alphaBetaMove, middlegames[i]);
            fast.seconds = std::min(fast.seconds, again.seconds);
        }
        const bool agree = std::equal(plain.move, plain.move + 4, fast.move);
        same = same && agree;
        ratios.push_back(plain.seconds / fast.seconds);
        slowest = std::max(slowest, fast.seconds);
        std::printf("%-3zu %12.4f %12.4f %8.1fx%s\n", i, plain.seconds, fast.seconds, ratios.back(),
                    agree ? "" : "  DIFFERENT MOVE");
    }
    std::printf("median speed-up %.1fx, slowest fast search %.4f s\n", median(ratios), slowest);

    long plainNodes = 0, rulesNodes = 0, searchNodes = 0;
    const double plainPerft = timePerft(literal::getValidMoves, plainNodes);
    const double rulesPerft = timePerft(getValidMoves, rulesNodes);
    const double searchPerft = timeCompactPerft(searchNodes);
    std::printf("perft(5) plain generator:   %.3f s (%ld)\n", plainPerft, plainNodes);
    std::printf("perft(5) getValidMoves:     %.3f s (%ld), speed-up %.1fx\n", rulesPerft, rulesNodes,
                plainPerft / rulesPerft);
    std::printf("perft(5) search generator:  %.3f s (%ld), speed-up %.1fx\n", searchPerft, searchNodes,
                plainPerft / searchPerft);
    return same && rulesNodes == plainNodes && searchNodes == plainNodes ? 0 : 1;
}
