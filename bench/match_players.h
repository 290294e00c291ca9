#pragma once
// The players of the match runner: a level of the computer player, or (see
// match_players.cpp) an outside engine spoken to over UCI.
#include <memory>
#include <string>
#include <vector>

#include "chess/engine.h"
#include "chess/position.h"
#include "uci/engine_client.h"

class Player {
public:
    explicit Player(std::string playerName) : name(std::move(playerName)) {}
    virtual ~Player() = default;
    // The move for the side to move in pos, reached from the initial position
    // by played. `clock` holds both game clocks in a timed match, else the
    // time per move that outside engines are given (levels keep their own).
    virtual bool move(const ChessPosition& pos, const std::vector<Move>& played, const SearchContext& context,
                      const uci::GoClock& clock, Move& out) = 0;
    // Whether the player gave the game up instead of playing the last move it answered.
    virtual bool resigned() const { return false; }
    // "412 moves, 0.183 s mean, 0.951 s longest, depth 9.4 mean, 498520000 nodes,
    // 1210 nodes/ms": the nodes repeat from run to run when the levels search by nodes
    std::string statistics() const;

    const std::string name;

protected:
    void count(double seconds, int depth, long long nodes);

private:
    long moves_ = 0, depths_ = 0;
    long long nodes_ = 0;
    double seconds_ = 0, longest_ = 0;
};

struct PlayerOptions {
    bool nodes;      // levels with a clock search byNodes instead
    double scale;    // applied to every clock and node budget
    bool drawRules;  // the game's automatic draws, for players that must be told
    RuleSet rules;   // of the games played
};

// A player from its name: a level ("classic", "1" .. "8"), fairy-stockfish
// ("fairy:depth=N", "fairy:nodes=N") for classic games, or stockfish
// ("stockfish:depth=N", "stockfish:nodes=N") for standard games; for
// standard games with the match's clock or time per move, stockfish at a
// rating of its UCI_Elo scale ("stockfish:elo=N", UCI_LimitStrength on) or
// any UCI engine ("uci:PATH", such as uci:build/uci/chess-engine). Null, with
// a message, for an unknown name or an engine that does not start.
std::unique_ptr<Player> makePlayer(const std::string& name, const PlayerOptions& options, std::string& error);
