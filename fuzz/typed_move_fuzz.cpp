// Any byte string typed on the move line, against a position of each rule
// set where castling, en passant, promotion and ambiguity all arise: it names
// one legal move or none, and a refusal always says why.
#include <cstdlib>
#include <string>

#include "chess/position.h"
#include "game/typed_move.h"

namespace {

const char* FEN = "5rk1/4Pp2/8/3pP3/8/5N2/8/R3K2R w KQ d6 0 1";
const char* CLASSIC_FEN = "5rk1/4Pp2/8/3pP3/8/1N3N2/8/R3K2R w - - 0 1";

void check(const char* fen, RuleSet rules, const std::string& text) {
    ChessPosition position;
    std::string error;
    if (!parseFen(fen, rules, position, error)) std::abort();
    const TypedMove typed = readTypedMove(position, text);
    if (typed.found ? !isLegal(position, typed.move) : typed.why.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(FEN, RuleSet::Standard, text);
    check(CLASSIC_FEN, RuleSet::Classic, text);
    return 0;
}
