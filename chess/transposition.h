#pragma once
// Position keys and the transposition table of the engine.
//
// A key is the exclusive-or of one fixed random number per (piece code, square)
// and one for BLACK to move, so a move updates it with three or four terms. The
// table keeps one entry per slot, chosen by the key's low bits; a new entry
// replaces an old one unless the old one is deeper and of the same position.
// Mate scores are stored relative to the node, not the root, so that an entry
// stays right at another distance from the root.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "chess/compact_board.h"

namespace engine {

constexpr uint64_t splitMix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The castling and en passant terms are 0 for no rights and no square, so a
// classic position's key is its pieces and side alone.
struct KeyTable {
    uint64_t piece[24][64];  // by square code: kind | colour << 3
    uint64_t blackToMove;
    uint64_t castling[16];   // by the set of rights
    uint64_t enPassant[65];  // by square + 1
};

constexpr KeyTable makeKeys() {
    KeyTable k{};
    uint64_t state = 0x2545f4914f6cdd1dull;
    for (auto& codes : k.piece)
        for (uint64_t& key : codes) key = splitMix(state);
    k.blackToMove = splitMix(state);
    for (int i = 1; i < 16; ++i) k.castling[i] = splitMix(state);
    for (int i = 1; i < 65; ++i) k.enPassant[i] = splitMix(state);
    return k;
}

inline constexpr KeyTable keys = makeKeys();

inline uint64_t specialKey(const compact::Position& p) {
    return keys.castling[p.castling & 15] ^ keys.enPassant[p.enPassant + 1];
}

inline uint64_t keyOf(const compact::Position& p, int side) {
    uint64_t key = (side == BLACK ? keys.blackToMove : 0) ^ specialKey(p);
    for (int sq = 0; sq < 64; ++sq)
        if (p.square[sq]) key ^= keys.piece[p.square[sq]][sq];
    return key;
}

enum Bound : uint8_t { NO_BOUND, UPPER, LOWER, EXACT };

struct TableEntry {
    uint64_t key;
    uint16_t move;  // from | to << 6, 0 when none
    int16_t score;
    int8_t depth;
    uint8_t bound;
};

// Scores at or beyond this many centipawns are mates, counted in plies.
constexpr int MATE = 30000;
constexpr int MATE_BOUND = MATE - 512;

class TranspositionTable {
public:
    // Zeroed pages from calloc cost nothing until they are touched, so a large
    // table does not eat into a short search's clock.
    explicit TranspositionTable(int log2Entries)
        : entries_(static_cast<TableEntry*>(std::calloc(size_t(1) << log2Entries, sizeof(TableEntry)))),
          mask_(entries_ ? (size_t(1) << log2Entries) - 1 : 0) {}

    // The entry of this position, or nullptr.
    const TableEntry* probe(uint64_t key) const {
        if (!entries_) return nullptr;
        const TableEntry& e = entries_.get()[key & mask_];
        return e.bound != NO_BOUND && e.key == key ? &e : nullptr;
    }

    void store(uint64_t key, int depth, int score, int ply, Bound bound, uint16_t move) {
        if (!entries_) return;
        TableEntry& e = entries_.get()[key & mask_];
        if (e.key == key && e.depth > depth && bound != EXACT) return;
        if (move == 0 && e.key == key) move = e.move;
        e = TableEntry{key, move, int16_t(toTable(score, ply)), int8_t(depth), uint8_t(bound)};
    }

    static int toTable(int score, int ply) {
        return score >= MATE_BOUND ? score + ply : score <= -MATE_BOUND ? score - ply : score;
    }
    static int fromTable(int score, int ply) {
        return score >= MATE_BOUND ? score - ply : score <= -MATE_BOUND ? score + ply : score;
    }

private:
    struct Free {
        void operator()(TableEntry* p) const { std::free(p); }
    };
    std::unique_ptr<TableEntry, Free> entries_;
    size_t mask_;
};

}  // namespace engine
