/*
 * Builds JSON text by joining strings, with no JSON library. The full form first replays the
 * recorded moves from the start position, by one of two replay functions chosen from the rules
 * name, and collects the notation, final position and any error in a Replay. The short form skips
 * the replay and reads only the facts and the last move. Both begin with the same shared fields,
 * and text taken from the facts passes through jsonString, which does the quoting and escaping.
 */
#include "web/game_json.h"

#include <cmath>
#include <cstdio>

#include "chess/position.h"
#include "chess/rules.h"
#include "record/fen.h"

namespace {

// Keeps one decimal, so 12.34 gives "12.3". NaN and infinity have no form in JSON and would break
// the whole object, so they are written as 0.0.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::isfinite(v) ? v : 0.0);
    return text;
}

// uci and san grow together, so the same index names the same move in both. When error is set, fen
// and toMove describe the position just before the refused move.
struct Replay {
    std::vector<std::string> uci, san;
    std::string fen;
    std::string error;
    Team toMove = WHITE;
};

// i counts single moves from 0 and the message counts from 1: i = 4, White's third move, gives
// "move 5 is not legal".
std::string notLegal(size_t i) { return "move " + std::to_string(i + 1) + " is not legal"; }

// Classic games, as the game's own rules (chess/rules.h) play them.
Replay replayClassic(const std::vector<BoardMove>& moves) {
    Replay r;
    ChessPosition p = startPosition(RuleSet::Classic);
    for (size_t i = 0; i < moves.size(); ++i) {
        const BoardMove& m = moves[i];
        const std::string san = toSan(p.board, m.fromRow, m.fromCol, m.toRow, m.toCol);
        // toSan gets the board alone here and cannot know whose turn it is, so the mover's team is
        // compared separately.
        if (san.empty() || p.board[m.fromRow * 8 + m.fromCol].team != p.toMove) {
            r.error = notLegal(i);
            break;
        }
        // A reference into the board, not a copy: the piece kind and the capture must both be read
        // before movePiece changes these squares.
        const ChessPiece& mover = p.board[m.fromRow * 8 + m.fromCol];
        const bool capture = p.board[m.toRow * 8 + m.toCol].kind != EMPTY;
        // A pawn move or a capture puts the clock back to 0; a quiet knight move at 3 makes it 4.
        p.halfMoveClock = mover.kind == PAWN || capture ? 0 : p.halfMoveClock + 1;
        r.uci.push_back(squareName(m.fromRow, m.fromCol) + squareName(m.toRow, m.toCol));
        r.san.push_back(san);
        movePiece(p.board, m.fromRow, m.fromCol, m.toRow, m.toCol);
        // Counts up after Black's move only, so it has to be tested before the turn passes: 1
        // after White's first move, 2 after Black's reply.
        if (p.toMove == BLACK) ++p.fullMoveNumber;
        p.toMove = opponentOf(p.toMove);
    }
    r.fen = fenOf(p);
    r.toMove = p.toMove;
    return r;
}

Replay replayStandard(const std::vector<BoardMove>& moves) {
    Replay r;
    ChessPosition p = startPosition(RuleSet::Standard);
    for (size_t i = 0; i < moves.size(); ++i) {
        // Checked first: a damaged record may name squares off the board.
        const std::string san = isLegal(p, moves[i]) ? toSan(p, moves[i]) : "";
        // SAN describes a move from the position before it, so the text is made before applyMove
        // changes p. Nothing is stored until both steps succeed, which keeps the two lists equally
        // long.
        if (san.empty() || !applyMove(p, moves[i])) {
            r.error = notLegal(i);
            break;
        }
        r.uci.push_back(uciMoveText(moves[i]));
        r.san.push_back(san);
    }
    r.fen = fenOf(p);
    r.toMove = p.toMove;
    return r;
}

// An exact match on the name; a game with any other rules text is replayed by the classic rules.
bool isStandard(const GameFacts& g) { return g.rules == ruleSetName(RuleSet::Standard); }

// A timed control wins over seconds per move when both are set. Base 300000 with increment 2000
// gives {"base_ms":300000,"increment_ms":2000}; 30 seconds per move gives
// {"seconds_per_move":30.0}.
std::string timeControlJson(const GameFacts& g) {
    if (g.timeControl.timed())
        return "{\"base_ms\":" + std::to_string(g.timeControl.base) +
               ",\"increment_ms\":" + std::to_string(g.timeControl.increment) + "}";
    if (g.secondsPerMove > 0) return "{\"seconds_per_move\":" + number(g.secondsPerMove) + "}";
    return "null";
}

std::string clocksJson(const GameFacts& g) {
    if (!g.timeControl.timed()) return "null";
    // The colours carry their own quotes because null must be written without any.
    const char* running = g.clockRunning == RUNNING_WHITE ? "\"white\"" : g.clockRunning == RUNNING_BLACK ? "\"black\"" : "null";
    return "{\"white_ms\":" + std::to_string(g.whiteLeft) + ",\"black_ms\":" + std::to_string(g.blackLeft) +
           ",\"running\":" + running + "}";
}

std::string stringArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + jsonString(items[i]);
    return out + "]";
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one.
size_t utf8Length(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xe2 >> 4 is 0xe, so three bytes are expected. A
    // continuation byte (0x80 to 0xbf) in the lead place fits no case and gives 0.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // A sequence cut off by the end of the text is refused here, before the loop would read past
    // it.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
    return n;
}

// The fields both forms share.
std::string commonFields(const GameFacts& g) {
    // Returned without braces, so that each form can add its own fields. Unknown start and end
    // times are left out, not written as null.
    std::string out = "\"id\":" + std::to_string(g.id) + ",\"white\":" + jsonString(g.white) +
                      ",\"black\":" + jsonString(g.black) + ",\"rules\":" + jsonString(g.rules) +
                      ",\"time_control\":" + timeControlJson(g) + ",\"clocks\":" + clocksJson(g) + ",\"status\":" + jsonString(g.running ? "running" : "ended") +
                      ",\"result\":" + jsonString(g.result) + ",\"ending\":" + jsonString(g.ending);
    if (!g.started.empty()) out += ",\"started\":" + jsonString(g.started);
    if (!g.ended.empty()) out += ",\"ended\":" + jsonString(g.ended);
    return out;
}

std::string moveTimeField(const GameFacts& g) {
    return ",\"move_time_left\":" + (g.running && g.moveTimeLeft >= 0 ? number(g.moveTimeLeft) : std::string("null"));
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8Length(text, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // These tests can only match one-byte characters, since a longer sequence starts at 0xc0
        // or above; n is then 1 and the step below stays right.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + "\"";
}

std::string gameJson(const GameFacts& g) {
    const Replay r = isStandard(g) ? replayStandard(g.moves) : replayClassic(g.moves);
    std::string out = "{" + commonFields(g) + ",\"moves\":" + stringArray(r.uci) + ",\"san\":" + stringArray(r.san) +
                      ",\"fen\":" + jsonString(r.fen) + ",\"to_move\":" + jsonString(teamName(r.toMove)) +
                      moveTimeField(g);
    if (!r.error.empty()) out += ",\"error\":" + jsonString(r.error);
    return out + "}";
}

std::string gameSummaryJson(const GameFacts& g) {
    std::string last;
    if (!g.moves.empty()) last = uciMoveText(g.moves.back());
    // A count given with the facts wins over the size of moves; the default of -1 falls back to
    // that size.
    return "{" + commonFields(g) + ",\"move_count\":" + std::to_string(g.moveCount >= 0 ? size_t(g.moveCount) : g.moves.size()) +
           ",\"last_move\":" + (last.empty() ? std::string("null") : jsonString(last)) + moveTimeField(g) + "}";
}
