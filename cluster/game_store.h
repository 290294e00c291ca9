#pragma once
// Running games kept in Redis, so that any node can take over a game whose
// referee died: the game's players, tokens, rules and time control when it
// starts, then each applied move with both clocks, written before the move
// is announced. A game is loaded back whole by its number.
//
// Keys (all under "chess:"):
//   game:N         hash: rules, time, white, black, white-token, black-token,
//                  white-features, black-features, referee, started (ms
//                  since the epoch), result
//   game:N:moves   list: one entry per move (encodeStoredMove)
//   token:T        the number of the game that token T plays
//   games          set: the numbers of the running games
//   next-game      the last number given out
//
// A move is appended only when the list holds exactly the moves before it
// and the game's referee is the node that appends (a script checks and
// appends at once): a referee that lost the game to another node cannot add
// a move behind its back.
//
// Taking a game over is one script as well (claim): it moves the game to the
// node that asks only when the game's referee is that node or has left the
// registry (cluster/node_registry.h), so two nodes never both take a game.
#include <cstdint>
#include <string>
#include <vector>

#include "chess/move.h"
#include "chess/position.h"
#include "chess/rule_set.h"
#include "clock/time_control.h"
#include "cluster/redis_link.h"

struct StoredMove {
    Move move{0, 0, 0, 0};
    Millis whiteLeft = 0, blackLeft = 0;  // both clocks once the move is made
    long long at = 0;                     // when it was made, ms since the epoch
};

struct StoredGame {
    long long number = 0;
    RuleSet rules = DEFAULT_RULES;
    TimeControl timeControl;
    std::string white, black;
    std::string whiteToken, blackToken;  // a seat's session token, as the referee gave it
    uint32_t whiteFeatures = 0, blackFeatures = 0;  // what each player said it speaks (CH_HELLO)
    std::string referee;                 // the node that referees the game
    long long started = 0;               // ms since the epoch
    std::string result;                  // empty while the game runs
    std::vector<StoredMove> moves;

    // Filled by GameStore::load: the position after the moves, and the clocks
    // after the last move (each side's base before the first).
    ChessPosition position{};
    Millis whiteLeft = 0, blackLeft = 0;
};

// One move as a list entry: "FROMROW FROMCOL TOROW TOCOL PROMOTION WHITEMS BLACKMS AT".
std::string encodeStoredMove(const StoredMove& move);
// The reverse, for entries read from Redis: every field in its range, nothing else.
bool decodeStoredMove(const std::string& text, StoredMove& move);

class GameStore {
public:
    explicit GameStore(RedisLink& link) : link_(link) {}

    // Gives the game its number and stores it with its tokens; false with a message.
    bool create(StoredGame& game, std::string& error);
    // Appends the game's move number `ply` (0 for the first); false when
    // Redis cannot take it, the game holds another number of moves, or
    // (when `referee` is given) another node referees it now.
    bool appendMove(long long number, int ply, const StoredMove& move, std::string& error,
                    const std::string& referee = "");
    // Moves of any games in one round trip (one transaction), each appended
    // as appendMove appends it, in order. `errors` gets one entry per move:
    // empty when it was appended, else why not. False, with `error`, when
    // Redis took none of them.
    struct Append {
        long long number = 0;
        int ply = 0;
        StoredMove move;
    };
    bool appendMoves(const std::vector<Append>& moves, const std::string& referee, std::vector<std::string>& errors,
                     std::string& error);
    // The whole game, its moves replayed on the board; false with a message
    // when it is not there or a stored move is not legal in its position.
    bool load(long long number, StoredGame& game, std::string& error);
    // The game a session token plays; 0 when none.
    bool gameOfToken(const std::string& token, long long& number, std::string& error);
    // Another node takes the game over.
    bool setReferee(long long number, const std::string& node, std::string& error);
    // What claim found.
    enum class Claim { TAKEN, ALIVE, GONE };
    // Makes `node` the game's referee when its referee is `node` already or
    // no longer in the registry (TAKEN, `referee` set to the one before);
    // ALIVE, with `referee` set, when its node still runs it; GONE when the
    // game ended or is not there.
    bool claim(long long number, const std::string& node, Claim& outcome, std::string& referee, std::string& error);
    // The running games whose referee is no longer in the registry.
    bool orphans(std::vector<long long>& numbers, std::string& error);
    // A seat's token was renewed (a player came back): the new one leads to
    // the game, the old one to nothing. `white` names the seat.
    bool replaceToken(long long number, bool white, const std::string& token, uint32_t features, std::string& error);
    // Records the result; the game leaves the running set and its keys expire after keepSeconds.
    bool finish(long long number, const std::string& result, int keepSeconds, std::string& error);
    // The numbers of the running games, in order.
    bool runningGames(std::vector<long long>& numbers, std::string& error);

private:
    RedisLink& link_;
};
