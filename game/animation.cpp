// A move slides along rows and columns and hops on diagonals and knight moves,
// at 1/16 s per square; a capture takes two seconds and dips light 1 toward the
// capturing piece and back.
#include "game/animation.h"

#include <cmath>

#include "game/session.h"
#include "game/view_state.h"
#include "math/timestamp.h"
#include "render/board_frame.h"

namespace {

constexpr double CAPTURE_SECONDS = 2.0;
constexpr double SECONDS_PER_UNIT = 2 * 0.125;  // 1/16 s per square of 0.25
constexpr double HOP_HEIGHT = 0.4;
constexpr double HALF_TURN_SECONDS = 1.0;

struct RookSlide {
    bool active = false;
    int fromRow = 0, fromCol = 0, toRow = 0, toCol = 0;
};
RookSlide rookSlide;

}  // namespace

void startCastlingRook(int fromRow, int fromCol, int toRow, int toCol) {
    rookSlide = {true, fromRow, fromCol, toRow, toCol};
}

MoveInFlight castlingRookInFlight() {
    MoveInFlight rook;
    const ChessClient& a = clients[0];
    if (!rookSlide.active || !a.animating) {
        rookSlide.active = false;
        return rook;
    }
    // The king's share of its slide, at the pace of every straight move.
    const float kingSquares = std::fabs(float(a.animToCol - a.animFromCol));
    const double duration = SECONDS_PER_UNIT * 0.25 * kingSquares;
    double s = duration > 0 ? secondsSince(a.animStart) / duration : 1;
    if (s > 1) s = 1;
    const float x0 = squareCentre(rookSlide.fromCol), x1 = squareCentre(rookSlide.toCol);
    rook.active = 1;
    rook.toRow = rookSlide.toRow;
    rook.toCol = rookSlide.toCol;
    rook.pos = Vec3<float>(float(x0 + (x1 - x0) * s), 0, squareCentre(rookSlide.toRow));
    return rook;
}

void getAnimPos(Vec3<float>& pos, int row, int col) {
    ChessClient& a = clients[0];
    if (!a.animating || row != a.animToRow || col != a.animToCol) return;
    const double t = secondsSince(a.animStart);
    const float x0 = squareCentre(a.animFromCol), z0 = squareCentre(a.animFromRow);
    const float x1 = squareCentre(a.animToCol), z1 = squareCentre(a.animToRow);
    const float dx = x1 - x0, dz = z1 - z0;
    const float d = std::sqrt(dx * dx + dz * dz);
    const bool capture = a.animCaptured.kind != EMPTY;
    const double duration = capture ? CAPTURE_SECONDS : SECONDS_PER_UNIT * d;
    if (t >= duration) {
        a.animating = 0;
        lpos1 = Vec3<float>(0, 1, 0);
        return;
    }
    const double s = t / duration;
    // A move onto its own square has no direction; it stays where it is.
    const float x = d > 0 ? float(x0 + (dx / d) * (s * d)) : x1;
    const float z = d > 0 ? float(z0 + (s * d) * (dz / d)) : z1;
    if (capture) {
        const float q = float(std::sin(s * PI));
        lpos1 = Vec3<float>(q * x, 1 - 0.5f * q, q * z);
    }
    // A whole number of squares is a straight move: it slides.
    const double squares = 4.0 * d;
    const bool straight = std::fabs(squares - std::trunc(squares)) < 0.01;
    const float y = straight ? 0.0f : float(HOP_HEIGHT - (s - 0.5) * (s - 0.5));
    pos = Vec3<float>(x, y, z);
}

MoveInFlight advanceMoveAnimation() {
    MoveInFlight move;
    const ChessClient& a = clients[0];
    if (!a.animating) return move;
    Vec3<float> pos(squareCentre(a.animToCol), 0, squareCentre(a.animToRow));
    getAnimPos(pos, a.animToRow, a.animToCol);
    if (!a.animating) return move;  // it ended just now
    move.active = 1;
    move.toRow = a.animToRow;
    move.toCol = a.animToCol;
    move.pos = pos;
    move.captured = a.animCaptured;
    move.capturedRow = a.animCapturedRow;
    move.capturedCol = a.animCapturedCol;
    return move;
}

void animSwapTurns() {
    rotating = HALF_TURN_SECONDS;
    rotyorig = crot.y;
}

void stepHalfTurn(double elapsed) {
    if (rotating <= 0) return;
    const double c = std::cos(PI * (1 - rotating));
    if (rotating - elapsed >= 0) {
        crot.y = float(rotyorig + (1 - c) * 180 * 0.5);
        rotating -= elapsed;
    } else {
        float y = float(rotyorig + 180);
        if (y >= 360) y -= 360;
        crot.y = y;
        rotating = 0;
    }
}
