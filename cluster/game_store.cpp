/*
 * Keeps games in Redis: a hash per game for its settings, seats, referee and result, a list of its
 * encoded moves, a key per seat token that leads back to the game, and a set of the games still
 * running. A game is created with all but its moves, grows one list entry per move, is rebuilt by
 * replaying that list, and on finishing leaves the set and is given a time to expire. Where a
 * check and a write must not be separated, a Lua script does both inside Redis; other groups of
 * commands go through a transaction. Methods return false with an error text when they fail.
 */
#include "cluster/game_store.h"

#include <hiredis/hiredis.h>

#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

// Checks the number of moves and appends in one step (see game_store.h).
constexpr const char* APPEND_MOVE =
    "if ARGV[3] ~= '' and redis.call('HGET', KEYS[2], 'referee') ~= ARGV[3] then"
    " return redis.error_reply('the game has another referee') end"
    " if redis.call('LLEN', KEYS[1]) ~= tonumber(ARGV[1]) then"
    " return redis.error_reply('the game has another number of moves') end"
    " return redis.call('RPUSH', KEYS[1], ARGV[2])";

// Takes the game for ARGV[1] when its referee is ARGV[1] or has no
// registry key (ARGV[2] is the key's prefix); see game_store.h.
constexpr const char* CLAIM_GAME =
    "local referee = redis.call('HGET', KEYS[1], 'referee')"
    " local result = redis.call('HGET', KEYS[1], 'result')"
    " if not referee or (result and result ~= '') then return 'gone' end"
    " if referee ~= ARGV[1] and redis.call('EXISTS', ARGV[2] .. referee) == 1 then return 'alive ' .. referee end"
    " redis.call('HSET', KEYS[1], 'referee', ARGV[1])"
    " return 'taken ' .. referee";

// The running games whose referee has no registry key (ARGV[1] is its prefix).
constexpr const char* ORPHAN_GAMES =
    "local out = {}"
    " for _, n in ipairs(redis.call('SMEMBERS', KEYS[1])) do"
    "  local referee = redis.call('HGET', 'chess:game:' .. n, 'referee')"
    "  if referee and redis.call('EXISTS', ARGV[1] .. referee) == 0 then out[#out + 1] = n end"
    " end"
    " return out";

// Puts the new token in the seat's field and in the index, the old one out.
constexpr const char* REPLACE_TOKEN =
    "local old = redis.call('HGET', KEYS[1], ARGV[1])"
    " if old then redis.call('DEL', 'chess:token:' .. old) end"
    " redis.call('HSET', KEYS[1], ARGV[1], ARGV[2], ARGV[4], ARGV[5])"
    " redis.call('SET', 'chess:token:' .. ARGV[2], ARGV[3])"
    " return 1";

// A node counts as alive while its key under this prefix exists. The claim and orphan scripts
// receive the prefix as an argument.
constexpr const char* NODE_KEY_PREFIX = "chess:node:";

// Clocks and times beyond these are not from a referee of ours.
constexpr long long MAX_CLOCK_MS = 10LL * 24 * 60 * 60 * 1000;
// Also serves as the upper bound for game numbers read back from Redis.
constexpr long long MAX_TIME_MS = 1LL << 50;

// The Lua scripts spell out "chess:game:" and "chess:token:" themselves, so a change to these key
// forms must be made there too.
std::string gameKey(long long n) { return "chess:game:" + std::to_string(n); }
std::string movesKey(long long n) { return gameKey(n) + ":moves"; }
std::string tokenKey(const std::string& token) { return "chess:token:" + token; }

// A whole number from min to max, written as the store writes it (no sign
// but '-', no leading zero) and nothing else.
bool readNumber(const std::string& text, long long min, long long max, long long& out) {
    // Twenty characters hold the longest 64-bit value, sign included.
    if (text.empty() || text.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Writing the value back and comparing refuses spellings that strtoll accepts, such as "+5", "
    // 5" and "007".
    if (errno != 0 || *end != '\0' || v < min || v > max || std::to_string(v) != text) return false;
    out = v;
    return true;
}

// A reply that lists game numbers; entries that are not one are skipped.
bool readGameNumbers(const RedisReply& r, const RedisLink& link, std::vector<long long>& numbers, std::string& error) {
    // Emptied first, so a failed call does not leave an earlier list looking like an answer.
    numbers.clear();
    if (!r || r->type != REDIS_REPLY_ARRAY) {
        error = r ? "an unexpected reply from Redis" : link.error();
        return false;
    }
    for (size_t i = 0; i < r->elements; ++i) {
        long long n = 0;
        if (readNumber(replyText(r->element[i]), 1, MAX_TIME_MS, n)) numbers.push_back(n);
    }
    return true;
}

// The script that appends move `ply` of game `number` (APPEND_MOVE).
std::vector<std::string> appendCommand(long long number, int ply, const StoredMove& move, const std::string& referee) {
    // "2" tells EVAL that the next two arguments are keys: the move list and the game's hash. The
    // script compares ply with the list's length before it appends, so a game's first move has ply
    // 0. An empty referee skips the referee check.
    return {"EVAL", APPEND_MOVE, "2", movesKey(number), gameKey(number), std::to_string(ply), encodeStoredMove(move),
            referee};
}

}  // namespace

std::string encodeStoredMove(const StoredMove& m) {
    std::ostringstream out;
    // decodeStoredMove() reads these eight fields back by position, so their order and count must
    // change in both places.
    out << m.move.fromRow << ' ' << m.move.fromCol << ' ' << m.move.toRow << ' ' << m.move.toCol << ' '
        << m.move.promotion << ' ' << m.whiteLeft << ' ' << m.blackLeft << ' ' << m.at;
    return out.str();
}

bool decodeStoredMove(const std::string& text, StoredMove& m) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t space = text.find(' ', start);
        // At the last field space is npos, and the huge length makes substr take the rest. Two
        // blanks in a row give an empty field, which readNumber() refuses.
        fields.push_back(text.substr(start, space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    if (fields.size() != 8) return false;
    long long v[8];
    // Upper limits in the order the fields are written. The loop below gives fields 5 to 7 a
    // negative lower limit, because a clock may be stored below zero.
    const long long max[8] = {7, 7, 7, 7, PAWN, MAX_CLOCK_MS, MAX_CLOCK_MS, MAX_TIME_MS};
    for (int i = 0; i < 8; ++i)
        if (!readNumber(fields[size_t(i)], i >= 5 ? -MAX_CLOCK_MS : 0, max[i], v[i])) return false;
    // The time of the move shares the clocks' lower limit in the loop, so its sign is checked
    // here.
    if (v[7] < 0) return false;
    m.move = Move{int(v[0]), int(v[1]), int(v[2]), int(v[3]), int(v[4])};
    m.whiteLeft = Millis(v[5]);
    m.blackLeft = Millis(v[6]);
    m.at = v[7];
    return true;
}

bool GameStore::create(StoredGame& g, std::string& error) {
    // INCR gives each caller a different number, even when several nodes create games at once. If
    // the writes below fail, that number is simply skipped.
    RedisReply number = link_.command({"INCR", "chess:next-game"});
    if (!number || number->type != REDIS_REPLY_INTEGER) {
        error = link_.error();
        return false;
    }
    g.number = number->integer;
    const std::string n = std::to_string(g.number);
    // Sent as one transaction, so that a token or the running set does not name a game whose hash
    // is not there yet.
    RedisReply done = link_.transaction({
        {"HSET", gameKey(g.number), "rules", ruleSetName(g.rules), "time", timeControlText(g.timeControl), "white",
         g.white, "black", g.black, "white-token", g.whiteToken, "black-token", g.blackToken, "white-features",
         std::to_string(g.whiteFeatures), "black-features", std::to_string(g.blackFeatures), "referee", g.referee,
         "started", std::to_string(g.started), "result", g.result},
        {"SET", tokenKey(g.whiteToken), n},
        {"SET", tokenKey(g.blackToken), n},
        {"SADD", "chess:games", n},
    });
    if (!done) error = link_.error();
    return bool(done);
}

bool GameStore::appendMove(long long number, int ply, const StoredMove& move, std::string& error,
                           const std::string& referee) {
    // Repeating an append that already went through is refused by the script, since the list is
    // then longer than ply. The same move cannot be stored twice this way.
    RedisReply r = link_.command(appendCommand(number, ply, move, referee));
    if (!r) error = link_.error();
    return bool(r);
}

bool GameStore::appendMoves(const std::vector<Append>& moves, const std::string& referee,
                            std::vector<std::string>& errors, std::string& error) {
    std::vector<std::vector<std::string>> commands;
    // Several moves of one game must come in ply order, because each script sees the list as the
    // one before it left it.
    for (const Append& a : moves) commands.push_back(appendCommand(a.number, a.ply, a.move, referee));
    RedisReply r = link_.transaction(commands);
    // Replies are matched to moves by index below, so their number has to agree.
    if (!r || r->elements != moves.size()) {
        error = r ? link_.where() + ": an unexpected reply from Redis" : link_.error();
        return false;
    }
    errors.assign(moves.size(), "");
    for (size_t i = 0; i < moves.size(); ++i) {
        const redisReply* e = r->element[i];
        // Redis goes on with a transaction after one of its commands fails, so a refused move does
        // not undo the others. A true return means only that the exchange worked; the caller must
        // look at errors for each move.
        if (e->type == REDIS_REPLY_ERROR) errors[i] = link_.where() + ": " + std::string(e->str, e->len);
    }
    return true;
}

bool GameStore::load(long long number, StoredGame& g, std::string& error) {
    // Fields and moves are read in one transaction, so both show the game at the same moment.
    RedisReply r = link_.transaction({{"HGETALL", gameKey(number)}, {"LRANGE", movesKey(number), "0", "-1"}});
    if (!r) {
        error = link_.error();
        return false;
    }
    const std::string what = "game " + std::to_string(number);
    const redisReply* fields = r->elements == 2 ? r->element[0] : nullptr;
    const redisReply* moves = r->elements == 2 ? r->element[1] : nullptr;
    if (!fields || fields->type != REDIS_REPLY_ARRAY || !moves || moves->type != REDIS_REPLY_ARRAY) {
        error = what + ": an unexpected reply from Redis";
        return false;
    }
    // HGETALL answers with an empty array for a key that does not exist, which also covers a
    // finished game that has expired.
    if (fields->elements == 0) {
        error = what + ": not in the cluster's store";
        return false;
    }
    // Filled aside and moved into g at the end, so a damaged entry leaves the caller's game
    // untouched.
    StoredGame out;
    out.number = number;
    // These stand in for fields the hash lacks: classic rules, no clock, start time 0 and no
    // features.
    std::string rules = "classic", time = "none", started = "0", features[2] = {"0", "0"};
    // HGETALL lists names and values by turns, and the i + 1 test keeps an odd count from reading
    // past the end. Unknown names are passed over.
    for (size_t i = 0; i + 1 < fields->elements; i += 2) {
        const std::string key = replyText(fields->element[i]), value = replyText(fields->element[i + 1]);
        if (key == "rules") rules = value;
        else if (key == "time") time = value;
        else if (key == "white") out.white = value;
        else if (key == "black") out.black = value;
        else if (key == "white-token") out.whiteToken = value;
        else if (key == "black-token") out.blackToken = value;
        else if (key == "referee") out.referee = value;
        else if (key == "started") started = value;
        else if (key == "result") out.result = value;
        else if (key == "white-features") features[0] = value;
        else if (key == "black-features") features[1] = value;
    }
    long long whiteFeatures = 0, blackFeatures = 0;
    if (!readNumber(features[0], 0, UINT32_MAX, whiteFeatures) || !readNumber(features[1], 0, UINT32_MAX, blackFeatures)) {
        error = what + ": a damaged entry in the cluster's store (features)";
        return false;
    }
    out.whiteFeatures = uint32_t(whiteFeatures);
    out.blackFeatures = uint32_t(blackFeatures);
    std::string why;
    // The first failure ends the chain. If both parsers pass, why is still empty, and the message
    // then blames the start time.
    if (!parseRuleSet(rules, out.rules, why) || !parseTimeControl(time.c_str(), out.timeControl, why) ||
        !readNumber(started, 0, MAX_TIME_MS, out.started)) {
        error = what + ": a damaged entry in the cluster's store (" + (why.empty() ? "start time" : why) + ")";
        return false;
    }
    out.position = startPosition(out.rules);
    // Right for a game without moves. Otherwise each move overwrites both clocks with those stored
    // beside it, so the last move's values stand.
    out.whiteLeft = out.blackLeft = out.timeControl.base;
    for (size_t i = 0; i < moves->elements; ++i) {
        StoredMove m;
        // Each move is tried in the position its predecessors produced, so one bad entry makes the
        // whole load fail. The message counts moves from 1, while ply counts from 0.
        if (!decodeStoredMove(replyText(moves->element[i]), m) || !applyMove(out.position, m.move)) {
            error = what + ": stored move " + std::to_string(i + 1) + " is damaged or not legal in its position";
            return false;
        }
        out.moves.push_back(m);
        out.whiteLeft = m.whiteLeft;
        out.blackLeft = m.blackLeft;
    }
    g = std::move(out);
    return true;
}

bool GameStore::gameOfToken(const std::string& token, long long& number, std::string& error) {
    // An unknown token is not an error: the call returns true and number stays 0, so callers have
    // to test both.
    number = 0;
    RedisReply r = link_.command({"GET", tokenKey(token)});
    if (!r) {
        error = link_.error();
        return false;
    }
    if (r->type == REDIS_REPLY_STRING && !readNumber(replyText(r.get()), 1, MAX_TIME_MS, number)) {
        error = "token: a damaged entry in the cluster's store";
        return false;
    }
    return true;
}

bool GameStore::setReferee(long long number, const std::string& node, std::string& error) {
    // Overwrites the referee without asking who holds the game, unlike claim().
    RedisReply r = link_.command({"HSET", gameKey(number), "referee", node});
    if (!r) error = link_.error();
    return bool(r);
}

bool GameStore::finish(long long number, const std::string& result, int keepSeconds, std::string& error) {
    // The token keys can be named only from the tokens themselves, so these are fetched before the
    // transaction is put together.
    RedisReply tokens = link_.command({"HMGET", gameKey(number), "white-token", "black-token"});
    if (!tokens || tokens->type != REDIS_REPLY_ARRAY || tokens->elements != 2) {
        error = tokens ? "game " + std::to_string(number) + ": an unexpected reply from Redis" : link_.error();
        return false;
    }
    const std::string keep = std::to_string(keepSeconds);
    // The hash and the move list get the same lifetime, so a finished game can still be loaded for
    // keepSeconds. EXPIRE does nothing for a game without moves, which has no list.
    std::vector<std::vector<std::string>> steps = {
        {"HSET", gameKey(number), "result", result},
        {"SREM", "chess:games", std::to_string(number)},
        {"EXPIRE", gameKey(number), keep},
        {"EXPIRE", movesKey(number), keep},
    };
    // A field that is not set comes back as nil, not as a string, and leaves no key to delete.
    for (size_t i = 0; i < 2; ++i)
        if (tokens->element[i]->type == REDIS_REPLY_STRING)
            steps.push_back({"DEL", tokenKey(replyText(tokens->element[i]))});
    RedisReply done = link_.transaction(steps);
    if (!done) error = link_.error();
    return bool(done);
}

bool GameStore::runningGames(std::vector<long long>& numbers, std::string& error) {
    // A Redis set has no order of its own; SORT returns its members as ascending numbers.
    return readGameNumbers(link_.command({"SORT", "chess:games"}), link_, numbers, error);
}

bool GameStore::claim(long long number, const std::string& node, Claim& outcome, std::string& referee,
                      std::string& error) {
    // Test and write are one script, so two nodes cannot both take over the same orphan: the
    // second finds the first as referee and is told it is alive, as long as the first has its
    // registry key.
    RedisReply r = link_.command({"EVAL", CLAIM_GAME, "1", gameKey(number), node, NODE_KEY_PREFIX});
    if (!r) {
        error = link_.error();
        return false;
    }
    const std::string answer = replyText(r.get());
    referee.clear();
    // Both prefixes are six characters long, and the node's name follows. Here it is the former
    // referee, which is the claiming node itself if it already held the game.
    if (answer.rfind("taken ", 0) == 0) {
        outcome = Claim::TAKEN;
        referee = answer.substr(6);
    } else if (answer.rfind("alive ", 0) == 0) {
        outcome = Claim::ALIVE;
        referee = answer.substr(6);
    } else {
        // Reached when the game has no referee or already has a result; referee stays empty.
        outcome = Claim::GONE;
    }
    return true;
}

bool GameStore::orphans(std::vector<long long>& numbers, std::string& error) {
    // The list is a snapshot: another node may take a game before the caller acts on it, so
    // claim() has the final say.
    return readGameNumbers(link_.command({"EVAL", ORPHAN_GAMES, "1", "chess:games", NODE_KEY_PREFIX}), link_, numbers,
                           error);
}

bool GameStore::replaceToken(long long number, bool white, const std::string& token, uint32_t features,
                             std::string& error) {
    // The arguments are the token's field, the token, the game number, the features' field and its
    // value, in the order the script numbers them. The old token's key goes in the same step, so a
    // seat does not answer to two tokens.
    RedisReply r = link_.command({"EVAL", REPLACE_TOKEN, "1", gameKey(number), white ? "white-token" : "black-token",
                                  token, std::to_string(number), white ? "white-features" : "black-features",
                                  std::to_string(features)});
    if (!r) error = link_.error();
    return bool(r);
}
