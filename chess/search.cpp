// The engine's search: iterative deepening over a negamax alpha-beta search
// with principal-variation windows, then a quiescence search of captures.
//
// Each iteration searches one ply deeper than the last and starts with its best
// move; the transposition table carries the best move and the bounds of every
// searched position from one iteration to the next. Moves are tried in the order
// hash move, captures by most valuable victim and least valuable attacker,
// the two killer moves of the ply, then quiet moves by their history. Moves
// late in that order are searched shallower (late move reductions) and searched
// again at full depth only when they beat alpha; a side well ahead lets the
// other move twice (null move) to prove the cut-off cheaply, and near the
// leaves a side far behind skips its quiet moves (futility). A side in check is
// searched one ply deeper.
//
// Standard games use the move generator and moves of chess/standard_moves.h;
// their keys also hold the castling rights and the en passant square. They
// also search each iteration from depth 5 first in a narrow window around the
// last score (aspiration), reduce late quiet moves by the logarithms of depth
// and move number, skip late quiet moves near the leaves, and their quiescence
// search skips captures that lose the exchange on the square
// (chess/exchange.h). Classic games keep the
// search their levels were measured with.
//
// These rules end a game when the side to move has no legal move: in check (or
// without a king, which the other king may take) it is mated, else the game is
// drawn. Repetitions, the fifty-move rule and bare material draw only when the
// game has its draw rules on; a position that occurred before since the last
// capture or pawn move then scores as a draw, as is usual for engines. A draw
// scores the level's contempt below even for the side searched (0 for the
// strong levels; the weak ones would rather play on) and as much above for the
// other side.
//
// The search is deterministic: its limits in depth and nodes, its tables and
// its order depend on nothing but the position, the game and the limits. Only a
// clock or the stop flag makes it end at a point that varies.
#include "chess/search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "chess/evaluation.h"
#include "chess/exchange.h"
#include "chess/move_list.h"
#include "chess/standard_moves.h"
#include "chess/transposition.h"

namespace engine {
namespace {

using compact::KingSafety;
using compact::Position;
using Clock = std::chrono::steady_clock;

constexpr int INF = 32000;
constexpr int MAX_PLY = 128;
constexpr int FIFTY_MOVE_PLIES = 100;
// The search ends this share of the clock early, so that the move is in before the clock runs out.
constexpr int CLOCK_RESERVE_PERCENT = 2;
// Share of the clock after which a standard game starts no new iteration.
constexpr int STANDARD_ITERATION_START_PERCENT = 55;

// Ordering keys, highest first. Captures order by victim, then by attacker;
// taking the king comes before anything.
constexpr int HASH_MOVE = 1 << 30;
constexpr int CAPTURE = 1 << 28;
constexpr int KILLER = 1 << 26;
constexpr int HISTORY_LIMIT = 1 << 24;
constexpr int orderValue[8] = {0, 500, 320, 330, 20000, 900, 100, 0};

// Pruning margins, in centipawns.
constexpr int REVERSE_FUTILITY_PER_PLY = 120;
constexpr int FUTILITY_BASE = 100, FUTILITY_PER_PLY = 150;
constexpr int DELTA_MARGIN = 200;
// Half the width of the first window around the last iteration's score, from
// this depth on (standard games).
constexpr int ASPIRATION_WINDOW = 35, ASPIRATION_DEPTH = 5;

struct Node {
    Position p;
    uint64_t key;
    int side, ply;
    int clock;  // plies since the last capture or pawn move
};

struct State {
    SearchLimits limits;
    bool standard;
    bool drawRules;
    int contempt;
    int rootSide;
    std::unique_ptr<TranspositionTable> table;
    std::vector<uint64_t> keys;  // the game's positions, then those on the path to the node
    uint16_t killers[MAX_PLY + 1][2] = {};
    int history[2][64][64] = {};
    long long nodes = 0;
    bool aborted = false;
    Clock::time_point start;
};

uint16_t packMove(int from, int to, int promotion) { return uint16_t(from | to << 6 | promotion << 12); }
uint16_t packMove(const ScoredMove& m) { return packMove(m.from, m.to, m.promotion); }

long long elapsedMs(const State& s) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.start).count();
}

// Whether the search must end now: its nodes or its clock are spent, or it was told to stop.
bool outOfBudget(State& s) {
    if (s.aborted) return true;
    if (s.limits.nodes && s.nodes >= s.limits.nodes) return s.aborted = true;
    if ((s.nodes & 1023) == 0) {
        if (s.limits.stop && s.limits.stop->load(std::memory_order_relaxed)) return s.aborted = true;
        if (s.limits.moveTimeMs && elapsedMs(s) * 100 >= s.limits.moveTimeMs * (100 - CLOCK_RESERVE_PERCENT))
            return s.aborted = true;
    }
    return false;
}

// A standard move that moves a second piece or changes one: castling, en passant, promotion.
bool movesTwoPieces(const Position& p, int from, int to, int promotion) {
    const int kind = compact::kindOf(p.square[from]);
    return promotion != EMPTY || (kind == PAWN && to == p.enPassant) || (kind == KING && castlingOf(from, to));
}

Node child(const State& s, const Node& n, int from, int to, int promotion) {
    Node c{n.p, n.key ^ keys.blackToMove, n.side ^ 1, n.ply + 1, n.clock + 1};
    const uint8_t mover = n.p.square[from], victim = n.p.square[to];
    if (victim || compact::kindOf(mover) == PAWN) c.clock = 0;
    if (s.standard) {
        const bool special = movesTwoPieces(n.p, from, to, promotion);
        standard::makeMove(c.p, from, to, promotion, n.side);
        if (special) {
            c.key = keyOf(c.p, c.side);
            return c;
        }
        c.key ^= specialKey(n.p) ^ specialKey(c.p);
    } else {
        compact::makeMove(c.p, from, to, n.side);
    }
    c.key ^= keys.piece[mover][from] ^ keys.piece[mover][to];
    if (victim) c.key ^= keys.piece[victim][to];
    return c;
}

Node child(const State& s, const Node& n, const ScoredMove& m) { return child(s, n, m.from, m.to, m.promotion); }

// The other side to move in the same position (no en passant then); no
// repetition reaches back across it.
Node passTurn(const Node& n) {
    Node c{n.p, n.key ^ keys.blackToMove ^ keys.enPassant[n.p.enPassant + 1], n.side ^ 1, n.ply + 1, 0};
    c.p.enPassant = -1;
    return c;
}

// The legal moves of the side to move at n, all of them or the captures (and,
// in standard games, the promotions to a queen).
void generate(const State& s, const Node& n, const KingSafety& ks, bool capturesOnly, MoveList& list) {
    if (!s.standard) {
        generateMoves(n.p, n.side, ks, capturesOnly, list);
        return;
    }
    struct Sink {
        MoveList& list;
        void moves(int from, uint64_t targets) {
            for (; targets; targets &= targets - 1) list.add(from, compact::lowest(targets));
        }
        void promotion(int from, int to, bool queenOnly) {
            for (int kind : standard::promotionKinds) {
                list.add(from, to, kind);
                if (queenOnly) break;
            }
        }
    } sink{list};
    standard::generate(n.p, n.side, capturesOnly, sink);
}

bool repeats(const State& s, const Node& n) {
    const int size = int(s.keys.size());
    for (int back = 4; back <= n.clock && back <= size; back += 2)
        if (s.keys[size_t(size - back)] == n.key) return true;
    return false;
}

bool isDraw(const State& s, const Node& n) {
    return s.drawRules && (n.clock >= FIFTY_MOVE_PLIES || insufficientMaterial(n.p) || repeats(s, n));
}

// A draw from the view of the side to move at n.
int drawValue(const State& s, const Node& n) { return n.side == s.rootSide ? -s.contempt : s.contempt; }

// Pushes a node's key on the path for its children's repetition test.
class OnPath {
public:
    OnPath(std::vector<uint64_t>& keys, uint64_t key) : keys_(keys) { keys_.push_back(key); }
    ~OnPath() { keys_.pop_back(); }
    OnPath(const OnPath&) = delete;
    OnPath& operator=(const OnPath&) = delete;

private:
    std::vector<uint64_t>& keys_;
};

// Captures and promotions: the moves that change the material.
bool isCapture(const Position& p, const ScoredMove& m) { return p.square[m.to] != 0 || m.promotion != EMPTY; }

// A standard capture that the exchange on its square loses.
bool losesMaterial(const Position& p, const ScoredMove& m) {
    if (m.promotion != EMPTY || !p.square[m.to]) return false;
    const int attacker = compact::kindOf(p.square[m.from]), victim = compact::kindOf(p.square[m.to]);
    if (attacker == KING || materialValue[victim] >= materialValue[attacker]) return false;
    return staticExchange(p, m.from, m.to) < 0;
}

int captureOrder(const Position& p, const ScoredMove& m) {
    const int victim = compact::kindOf(p.square[m.to]), attacker = compact::kindOf(p.square[m.from]);
    return CAPTURE + (orderValue[victim] + orderValue[m.promotion]) * 16 - orderValue[attacker] / 16;
}

void orderMoves(const State& s, const Node& n, uint16_t hashMove, MoveList& list) {
    const uint16_t* killers = s.killers[n.ply];
    for (int i = 0; i < list.count; ++i) {
        ScoredMove& m = list.moves[i];
        const uint16_t packed = packMove(m);
        if (packed == hashMove)
            m.score = HASH_MOVE;
        else if (isCapture(n.p, m))
            m.score = captureOrder(n.p, m);
        else if (packed == killers[0])
            m.score = KILLER + 1;
        else if (packed == killers[1])
            m.score = KILLER;
        else
            m.score = s.history[n.side][m.from][m.to];
    }
}

// Swaps the best remaining move to position i; the earliest of equals wins.
const ScoredMove& pickNext(MoveList& list, int i) {
    int best = i;
    for (int j = i + 1; j < list.count; ++j)
        if (list.moves[j].score > list.moves[best].score) best = j;
    std::swap(list.moves[i], list.moves[best]);
    return list.moves[i];
}

void rememberCutoff(State& s, const Node& n, const ScoredMove& m, int depth) {
    const uint16_t packed = packMove(m);
    uint16_t* killers = s.killers[n.ply];
    if (killers[0] != packed) {
        killers[1] = killers[0];
        killers[0] = packed;
    }
    int& h = s.history[n.side][m.from][m.to];
    h += depth * depth;
    if (h >= HISTORY_LIMIT)
        for (auto& side : s.history)
            for (auto& from : side)
                for (int& v : from) v /= 2;
}

bool hasPiecesBesidesPawns(const Position& p, int side) {
    return p.pieces[side][KNIGHT] | p.pieces[side][BISHOP] | p.pieces[side][ROOK] | p.pieces[side][QUEEN];
}

int staticValue(const State& s, const Node& n) {
    return s.limits.materialOnly ? materialBalance(n.p, n.side) : evaluate(n.p, n.side, s.standard);
}

// capturesLeft: plies of captures still to look at; below 0, all. With none
// left the position is taken at its static value, a mate excepted.
int quiesce(State& s, const Node& n, int alpha, int beta, int capturesLeft) {
    ++s.nodes;
    if (outOfBudget(s)) return 0;
    const KingSafety ks = compact::kingSafety(n.p, n.side);
    if (ks.king < 0) return -MATE + n.ply;
    if (n.ply >= MAX_PLY) return staticValue(s, n);
    MoveList list;
    int best = -INF;
    if (ks.inCheck) {
        generate(s, n, ks, false, list);
        if (list.count == 0) return -MATE + n.ply;
        if (capturesLeft == 0) return staticValue(s, n);
    } else if (capturesLeft == 0) {
        return staticValue(s, n);
    } else {
        best = staticValue(s, n);
        if (best >= beta) return best;
        alpha = std::max(alpha, best);
        generate(s, n, ks, true, list);
    }
    for (int i = 0; i < list.count; ++i)
        list.moves[i].score = isCapture(n.p, list.moves[i]) ? captureOrder(n.p, list.moves[i]) : 0;
    for (int i = 0; i < list.count; ++i) {
        const ScoredMove& m = pickNext(list, i);
        const int victim = compact::kindOf(n.p.square[m.to]);
        const int gain = materialValue[victim] + materialValue[m.promotion];
        if (!ks.inCheck && victim != KING && best + gain + DELTA_MARGIN < alpha) continue;
        if (s.standard && !ks.inCheck && losesMaterial(n.p, m)) continue;
        const int v = -quiesce(s, child(s, n, m), -beta, -alpha, capturesLeft - (capturesLeft > 0));
        if (s.aborted) return 0;
        if (v > best) {
            best = v;
            if (v > alpha) alpha = v;
            if (alpha >= beta) break;
        }
    }
    return best;
}

int negamax(State& s, const Node& n, int depth, int alpha, int beta, bool nullAllowed);

// Plies taken off the i-th move searched: quiet moves late in the order are
// seldom best, and one that is shows it in the reduced search.
int lateMoveReduction(bool reducible, int depth, int i) {
    if (!reducible || depth < 3 || i < 3) return 0;
    return i >= 8 && depth >= 6 ? 2 : 1;
}

// The standard games' reduction: growing with the logarithms of depth and
// move number, one ply less on the principal variation, and always leaving a
// ply to search.
int standardReduction(bool reducible, bool pvNode, int depth, int i) {
    if (!reducible || depth < 3 || i < 3) return 0;
    static const auto table = [] {
        std::array<std::array<int8_t, 64>, 64> t{};
        for (int d = 1; d < 64; ++d)
            for (int m = 1; m < 64; ++m) t[size_t(d)][size_t(m)] = int8_t(0.75 + std::log(d) * std::log(m) / 2.25);
        return t;
    }();
    const int r = table[size_t(std::min(depth, 63))][size_t(std::min(i, 63))] - (pvNode ? 1 : 0);
    return std::clamp(r, 1, depth - 2);
}

// Quiet moves a standard non-PV node near the leaves searches at most; the
// rest seldom matter once the good ones are tried.
constexpr int LATE_MOVE_PRUNING_DEPTH = 3;
int lateMoveLimit(int depth) { return 3 + depth * depth; }

// The null-move test: whether passing the turn still fails high at reduced depth.
bool nullMoveCutoff(State& s, const Node& n, int depth, int beta) {
    const int reduction = 2 + depth / 4;
    const int v = -negamax(s, passTurn(n), depth - 1 - reduction, -beta, -beta + 1, false);
    return !s.aborted && v >= beta;
}

int negamax(State& s, const Node& n, int depth, int alpha, int beta, bool nullAllowed) {
    if (n.ply > 0 && isDraw(s, n)) return drawValue(s, n);
    if (depth <= 0) return quiesce(s, n, alpha, beta, s.limits.capturePlies);
    ++s.nodes;
    if (outOfBudget(s)) return 0;
    const KingSafety ks = compact::kingSafety(n.p, n.side);
    if (ks.king < 0) return -MATE + n.ply;
    if (n.ply >= MAX_PLY) return staticValue(s, n);
    // No mate found below can be nearer than one already known above.
    alpha = std::max(alpha, -MATE + n.ply);
    beta = std::min(beta, MATE - n.ply - 1);
    if (alpha >= beta) return alpha;

    const bool pvNode = beta - alpha > 1;
    uint16_t hashMove = 0;
    if (s.table) {
        if (const TableEntry* e = s.table->probe(n.key)) {
            hashMove = e->move;
            const int v = TranspositionTable::fromTable(e->score, n.ply);
            if (!pvNode && e->depth >= depth &&
                (e->bound == EXACT || (e->bound == LOWER && v >= beta) || (e->bound == UPPER && v <= alpha)))
                return v;
        }
    }

    const bool inCheck = ks.inCheck;
    const int staticEval = inCheck ? -INF : staticValue(s, n);
    if (!pvNode && !inCheck && std::abs(beta) < MATE_BOUND) {
        if (depth <= 3 && staticEval - REVERSE_FUTILITY_PER_PLY * depth >= beta) return staticEval;
        if (nullAllowed && depth >= 3 && staticEval >= beta && hasPiecesBesidesPawns(n.p, n.side) &&
            nullMoveCutoff(s, n, depth, beta))
            return beta;
        if (s.aborted) return 0;
    }

    MoveList list;
    generate(s, n, ks, false, list);
    if (list.count == 0) return inCheck ? -MATE + n.ply : drawValue(s, n);
    orderMoves(s, n, hashMove, list);
    const OnPath onPath(s.keys, n.key);
    const int extension = inCheck && n.ply < MAX_PLY / 2 ? 1 : 0;
    const bool futile = !pvNode && !inCheck && depth <= 2 &&
                        staticEval + FUTILITY_BASE + FUTILITY_PER_PLY * depth <= alpha;
    const int alphaAtStart = alpha;
    int best = -INF;
    uint16_t bestMove = 0;
    for (int i = 0; i < list.count; ++i) {
        const ScoredMove& m = pickNext(list, i);
        const bool quiet = !isCapture(n.p, m) && m.score < KILLER;
        const Node c = child(s, n, m);
        const bool givesCheck = quiet && i > 0 && compact::kingSafety(c.p, c.side).inCheck;
        if (futile && quiet && i > 0 && !givesCheck) continue;
        if (s.standard && !pvNode && !inCheck && quiet && !givesCheck && depth <= LATE_MOVE_PRUNING_DEPTH &&
            i >= lateMoveLimit(depth) && best > -MATE_BOUND)
            continue;
        const int newDepth = depth - 1 + extension;
        int v;
        if (i == 0) {
            v = -negamax(s, c, newDepth, -beta, -alpha, true);
        } else {
            const bool reducible = quiet && !givesCheck && !inCheck;
            const int reduction = s.standard ? standardReduction(reducible, pvNode, depth, i)
                                             : lateMoveReduction(reducible, depth, i);
            v = -negamax(s, c, newDepth - reduction, -alpha - 1, -alpha, true);
            if (v > alpha && reduction) v = -negamax(s, c, newDepth, -alpha - 1, -alpha, true);
            if (v > alpha && v < beta) v = -negamax(s, c, newDepth, -beta, -alpha, true);
        }
        if (s.aborted) return 0;
        if (v > best) {
            best = v;
            bestMove = packMove(m);
            if (v > alpha) {
                alpha = v;
                if (alpha >= beta) {
                    if (!isCapture(n.p, m)) rememberCutoff(s, n, m, depth);
                    break;
                }
            }
        }
    }
    if (best == -INF) best = alpha;  // every move was futile: nothing reaches alpha
    if (s.table) {
        const Bound bound = best >= beta ? LOWER : best > alphaAtStart ? EXACT : UPPER;
        s.table->store(n.key, depth, best, n.ply, bound, bestMove);
    }
    return best;
}

struct RootIteration {
    int best = -1;  // index into the root moves, -1 while none is complete
    int score = -INF;
};

// One iteration at the root within (alpha, beta): every move with the window
// of the ones before it, or, for scoreEveryRootMove, each with a full window.
// It ends at the first move that reaches beta.
RootIteration searchRoot(State& s, const Node& root, std::vector<RootMove>& moves, int depth, int alpha, int beta) {
    RootIteration it;
    const bool every = s.limits.scoreEveryRootMove;
    const OnPath onPath(s.keys, root.key);
    for (size_t i = 0; i < moves.size(); ++i) {
        RootMove& m = moves[i];
        const Node c = child(s, root, m.from, m.to, m.promotion);
        int v;
        if (i == 0 || every) {
            v = -negamax(s, c, depth - 1, -beta, every ? INF : -alpha, true);
        } else {
            v = -negamax(s, c, depth - 1, -alpha - 1, -alpha, true);
            if (v > alpha && v < beta && !s.aborted) v = -negamax(s, c, depth - 1, -beta, -alpha, true);
        }
        if (s.aborted) break;
        m.score = v;
        if (v > it.score) {
            it.score = v;
            it.best = int(i);
            alpha = std::max(alpha, v);
            if (v >= beta) break;
        }
    }
    return it;
}

// An iteration in a window around the score of the last one, widened to the
// side it fails on until the score falls inside (standard games; classic ones
// search with the full window, as their levels were measured). low is the
// lower edge of the window that gave the result.
RootIteration aspirate(State& s, const Node& root, std::vector<RootMove>& moves, int depth, int lastScore,
                       int& low) {
    int alpha = -INF, beta = INF;
    if (s.standard && !s.limits.scoreEveryRootMove && depth >= ASPIRATION_DEPTH && std::abs(lastScore) < MATE_BOUND) {
        alpha = lastScore - ASPIRATION_WINDOW;
        beta = lastScore + ASPIRATION_WINDOW;
    }
    for (;;) {
        low = alpha;
        const RootIteration it = searchRoot(s, root, moves, depth, alpha, beta);
        if (s.aborted) return it;
        if (it.score <= alpha && alpha > -INF)
            alpha = -INF;
        else if (it.score >= beta && beta < INF)
            beta = INF;
        else
            return it;
    }
}

std::vector<RootMove> rootMovesOf(State& s, const Node& root) {
    const KingSafety ks = compact::kingSafety(root.p, root.side);
    MoveList list;
    generate(s, root, ks, false, list);
    orderMoves(s, root, 0, list);
    std::vector<RootMove> moves;
    for (int i = 0; i < list.count; ++i) {
        const ScoredMove& m = pickNext(list, i);
        moves.push_back(RootMove{m.from, m.to, -INF, m.promotion});
    }
    return moves;
}

bool mateWithin(int score, int depth) { return std::abs(score) >= MATE_BOUND && MATE - std::abs(score) <= depth; }

// Whether the next iteration, about three times as long as those so far, should start.
// A standard game starts it up to a little past half the clock: the move
// searched first is the last iteration's best, and a better one found before
// the clock runs out is played.
bool timeForAnotherIteration(const State& s) {
    if (s.limits.nodes && s.nodes * 2 >= s.limits.nodes) return false;
    const int percent = s.standard ? STANDARD_ITERATION_START_PERCENT : 40;
    if (s.limits.moveTimeMs && elapsedMs(s) * 100 >= s.limits.moveTimeMs * percent) return false;
    return true;
}

}  // namespace

SearchResult search(const Position& p, int side, const SearchLimits& limits, const GameHistory& game) {
    auto s = std::make_unique<State>();
    s->start = Clock::now();
    s->limits = limits;
    s->standard = game.standardRules;
    s->drawRules = game.drawRules;
    s->contempt = game.contempt;
    s->rootSide = side;
    if (limits.useTable) s->table = std::make_unique<TranspositionTable>(limits.log2TableEntries);
    if (game.earlierKeys) s->keys = *game.earlierKeys;
    s->keys.reserve(s->keys.size() + MAX_PLY + 2);
    const Node root{p, keyOf(p, side), side, 0, game.clock};

    SearchResult result;
    std::vector<RootMove> moves = rootMovesOf(*s, root);
    if (moves.empty()) return result;
    result.from = moves[0].from;
    result.to = moves[0].to;
    result.promotion = moves[0].promotion;
    std::vector<RootMove> scored = moves;
    for (int depth = 1; depth <= limits.maxDepth; ++depth) {
        int low = -INF;
        const RootIteration it = aspirate(*s, root, moves, depth, result.score, low);
        const bool complete = !s->aborted;
        // A move that failed low in a narrowed window is no better than the others.
        if (it.best >= 0 && (complete || !limits.scoreEveryRootMove) && it.score > low) {
            result.from = moves[size_t(it.best)].from;
            result.to = moves[size_t(it.best)].to;
            result.promotion = moves[size_t(it.best)].promotion;
            result.score = it.score;
            std::rotate(moves.begin(), moves.begin() + it.best, moves.begin() + it.best + 1);
        }
        if (!complete) break;
        result.depth = depth;
        scored = moves;
        if (mateWithin(it.score, depth) || (moves.size() == 1 && !limits.scoreEveryRootMove)) break;
        if (!timeForAnotherIteration(*s)) break;
    }
    result.nodes = s->nodes;
    result.rootMoves = scored;
    return result;
}

}  // namespace engine
