#pragma once
// The game's message catalogue. Every message is a frame: type and payload
// length as big-endian 32-bit integers, then the payload. Timing payloads are
// little-endian IEEE-754 doubles; everything else is single bytes.
#include <cstdint>
#include <cstring>

#include "chess/board.h"

constexpr int CH_JOIN = 0;
constexpr int CH_CHANGE_TURN = 1;
constexpr int CH_VALID_MOVES = 2;
constexpr int CH_MOVE = 3;
constexpr int CH_BOARD = 4;
constexpr int CH_BOARD_CHANGED = 5;
constexpr int CH_TIME_REMAINING = 6;
constexpr int CH_GAME_OVER = 7;
constexpr int CH_TEXT = 8;
constexpr int CH_PING = 9;
constexpr int CH_QUIT = 10;

enum CH_GAME_OVER_REASON { CH_CHECKMATE = 0, CH_STALEMATE = 1, CH_DRAW = 2, CH_WITHDRAW = 3 };
constexpr int NUM_GAME_OVER_REASONS = 4;
extern char gameOverReasonNames[NUM_GAME_OVER_REASONS][16];

// Extensions. A peer that knows only the messages above treats any other type
// as a fault (the client leaves the game), so the server sends these only to a
// player that has announced with CH_HELLO that it speaks them; what a player
// sends of them, a server that does not know them ignores.
constexpr int CH_RESIGN = 11;      // client: the sender resigns
constexpr int CH_DRAW_OFFER = 12;  // client: offer or accept a draw; server: the opponent offers one
constexpr int CH_REMATCH = 13;     // after the game, client: ask for or accept a rematch; server: the opponent asks
constexpr int CH_RESULT = 14;      // server, after every CH_GAME_OVER: outcome byte, ending byte
constexpr int CH_SESSION = 15;     // server, after a game's opening: this seat's token (16 bytes)
constexpr int CH_RESUME = 16;      // client, first frame: back in the game of this token (16 bytes)
constexpr int CH_WATCH = 17;       // spectator, first frame: follow a game (none, or its 4-byte number)
constexpr int CH_GAMES = 18;       // anyone: list the running games; server: the list as text
constexpr int CH_HELLO = 19;       // client, right after CH_JOIN: the features it speaks; server: those it will use
constexpr int CH_TAKEBACK = 20;    // local game, client: take the last move back; server: it was taken back
constexpr int CH_RULES = 21;       // server: the game's rules; client, while waiting: the rules it asks for
constexpr int CH_CLOCK = 22;       // server: both clocks; client: a request, its round trip, or the time control it asks for
constexpr int LAST_MESSAGE_TYPE = CH_CLOCK;
constexpr int SESSION_TOKEN_BYTES = 16;
// CH_GAMES from a client: empty for the latest page of games, or a 4-byte
// big-endian game number for the page of games from that number on.
constexpr int GAMES_REQUEST_SIZE = 4;

// CH_HELLO's feature set: 4 bytes, big-endian. A hello without payload asks
// for the features of the first extended version (types 11 to 20). A player
// is sent only the types of the features it asked for and the server took.
constexpr uint32_t FEATURE_WHOLE_GAME = 0x1;  // types 11-14 and 20
constexpr uint32_t FEATURE_PUBLIC = 0x2;      // types 15-18
constexpr uint32_t FEATURE_RULES = 0x4;       // type 21 and five-byte moves
constexpr uint32_t FEATURE_CLOCK = 0x8;       // type 22
constexpr uint32_t FEATURES_OF_PLAIN_HELLO = FEATURE_WHOLE_GAME | FEATURE_PUBLIC;
constexpr int FEATURES_PAYLOAD_SIZE = 4;

// The feature a server frame of this type belongs to; 0 for the basic types,
// which every player gets.
inline uint32_t featureOf(int type) {
    if (type >= CH_SESSION && type <= CH_GAMES) return FEATURE_PUBLIC;
    if (type > CH_QUIT && type <= CH_TAKEBACK) return FEATURE_WHOLE_GAME;
    if (type == CH_RULES) return FEATURE_RULES;
    if (type == CH_CLOCK) return FEATURE_CLOCK;
    return 0;
}

// CH_CLOCK from the server: white's and black's milliseconds left (32 bits
// each, big-endian), then the side whose clock runs (0 black, 1 white, 2 none).
constexpr int CLOCK_PAYLOAD_SIZE = 9;
constexpr int CLOCK_SIDE_NONE = 2;
// CH_CLOCK from a player: empty asks for the clocks; 4 bytes are its measured
// round trip in milliseconds (for the lag credit); 8 bytes, while it waits on
// the public server, the time control it asks for (game and increment in
// milliseconds, 0 and 0 for none).
constexpr int CLOCK_ROUND_TRIP_SIZE = 4;
constexpr int CLOCK_CONTROL_SIZE = 8;

// CH_RESULT's outcome byte.
enum GameOutcome { OUTCOME_BLACK_WON = 0, OUTCOME_WHITE_WON = 1, OUTCOME_DRAWN = 2 };
constexpr int NUM_OUTCOMES = 3;

// CH_RESULT's ending byte: how the game ended.
enum GameEnding {
    ENDING_CHECKMATE = 0,
    ENDING_STALEMATE = 1,
    ENDING_RESIGNATION = 2,
    ENDING_AGREEMENT = 3,
    ENDING_REPETITION = 4,
    ENDING_FIFTY_MOVES = 5,
    ENDING_INSUFFICIENT_MATERIAL = 6,
    ENDING_ABANDONED = 7,
    ENDING_TIME = 8,                       // lost on time: the outcome names the winner
    ENDING_TIME_INSUFFICIENT_MATERIAL = 9, // the flag fell, but the other side could never mate: drawn
};
constexpr int NUM_ENDINGS = 10;
constexpr int RESULT_PAYLOAD_SIZE = 2;

// CH_RESULT's two bytes in words ("white won", "resignation"), indexed by value.
extern const char* const gameOutcomeNames[NUM_OUTCOMES];
extern const char* const gameEndingNames[NUM_ENDINGS];

constexpr int DEFAULT_SERVER_PORT = 6666;
constexpr int FRAME_HEADER_SIZE = 8;
constexpr int MAX_JOIN_NAME = 64;      // longest name the server seats
constexpr int MESSAGE_BUFFER_SIZE = 1024;  // text (terminated, so 1023 characters) and ping
constexpr int MAX_TEXT_LENGTH = MESSAGE_BUFFER_SIZE - 1;
constexpr int BOARD_PAYLOAD_SIZE = 192;  // 64 squares of team, kind, index
constexpr int TIMING_PAYLOAD_SIZE = 8;
constexpr int MAX_VALID_MOVES = 64;

// Silence allowed in the middle of a frame before the connection counts as lost.
constexpr int STALL_SECONDS = 3;

// The two integers of a frame header: signed 32 bits, big-endian.
inline void encodeInt32(int32_t value, unsigned char out[4]) {
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

inline int32_t decodeInt32(const unsigned char in[4]) {
    return int32_t(uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]));
}

// The features a CH_HELLO payload asks for; false for a payload of another length.
inline bool decodeHello(const unsigned char* payload, int len, uint32_t& features) {
    if (len == 0) {
        features = FEATURES_OF_PLAIN_HELLO;
        return true;
    }
    if (len != FEATURES_PAYLOAD_SIZE) return false;
    features = uint32_t(decodeInt32(payload));
    return true;
}

struct WireClock {
    uint32_t whiteMillis, blackMillis;
    int running;  // 0 black, 1 white, CLOCK_SIDE_NONE
};

inline void encodeClock(const WireClock& c, unsigned char out[CLOCK_PAYLOAD_SIZE]) {
    encodeInt32(int32_t(c.whiteMillis), out);
    encodeInt32(int32_t(c.blackMillis), out + 4);
    out[8] = static_cast<unsigned char>(c.running);
}

// False when the side byte names no side.
inline bool decodeClock(const unsigned char in[CLOCK_PAYLOAD_SIZE], WireClock& c) {
    if (in[8] > CLOCK_SIDE_NONE) return false;
    c = {uint32_t(decodeInt32(in)), uint32_t(decodeInt32(in + 4)), in[8]};
    return true;
}

// The first CH_CLOCK of a game to a player or spectator (the opening, a
// resume, the answer to a late hello, a spectator's arrival) carries the time
// control after those nine bytes: the game's time and the increment in
// milliseconds (32 bits each, big-endian), so that a window that joined a
// game knows its control. Every later one has the nine bytes only.
constexpr int CLOCK_START_PAYLOAD_SIZE = CLOCK_PAYLOAD_SIZE + 8;

inline void encodeClockControl(uint32_t baseMillis, uint32_t incrementMillis, unsigned char out[8]) {
    encodeInt32(int32_t(baseMillis), out);
    encodeInt32(int32_t(incrementMillis), out + 4);
}

inline void decodeClockControl(const unsigned char in[8], uint32_t& baseMillis, uint32_t& incrementMillis) {
    baseMillis = uint32_t(decodeInt32(in));
    incrementMillis = uint32_t(decodeInt32(in + 4));
}

// A square travels as its row byte then its column byte, a move as its two
// squares, from then to. The bytes are read as signed so that every value
// that is not 0..7 reads as off the board (onBoard), whoever receives it.
constexpr int SQUARE_PAYLOAD_SIZE = 2;
constexpr int MOVE_PAYLOAD_SIZE = 2 * SQUARE_PAYLOAD_SIZE;
// A move request may carry a fifth byte: the piece a pawn becomes on the last
// row (a PieceKind: 1 rook, 2 knight, 3 bishop, 5 queen).
constexpr int PROMOTION_MOVE_PAYLOAD_SIZE = MOVE_PAYLOAD_SIZE + 1;
// CH_RULES: one byte, the game's rule set (0 classic, 1 standard).
constexpr int RULES_PAYLOAD_SIZE = 1;

struct WireSquare {
    int row, col;
};

struct WireMove {
    WireSquare from, to;
};

inline bool onBoard(WireSquare square) { return onBoard(square.row, square.col); }

inline void encodeSquare(WireSquare square, unsigned char out[SQUARE_PAYLOAD_SIZE]) {
    out[0] = static_cast<unsigned char>(square.row);
    out[1] = static_cast<unsigned char>(square.col);
}

inline WireSquare decodeSquare(const unsigned char in[SQUARE_PAYLOAD_SIZE]) {
    return {static_cast<signed char>(in[0]), static_cast<signed char>(in[1])};
}

inline void encodeMove(const WireMove& move, unsigned char out[MOVE_PAYLOAD_SIZE]) {
    encodeSquare(move.from, out);
    encodeSquare(move.to, out + SQUARE_PAYLOAD_SIZE);
}

inline WireMove decodeMove(const unsigned char in[MOVE_PAYLOAD_SIZE]) {
    return {decodeSquare(in), decodeSquare(in + SQUARE_PAYLOAD_SIZE)};
}

// Timing payloads are little-endian doubles whatever the host's byte order.
inline void encodeDouble(double value, unsigned char out[8]) {
    uint64_t bits;
    static_assert(sizeof bits == sizeof value, "double must be 64 bits");
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

inline double decodeDouble(const unsigned char in[8]) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(in[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
