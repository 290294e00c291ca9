/*
 * Shows the game's moves in numbered lines of two, in a panel that keeps to the window's right
 * edge and scrolls by wheel. place and setMoves feed fit, which sizes the panel from the frame and
 * the widest move. The scroll position is top plus follow: while follow is set the end of the list
 * stays in view, and top is ignored. Drawing, scrolling and marking all go through firstShownLine,
 * which clamps top to the current size.
 */
#include "widgets/move_list.h"

#include <GL/glew.h>

#include <algorithm>

#include "widgets/nborder.h"
#include "widgets/widget_text.h"

namespace {

constexpr float MARGIN = 1.0f / 240;
constexpr float COLOR[4] = {0.3f, 0.3f, 0.5f, 0.6f};
constexpr float MARK_COLOR[4] = {0.95f, 0.8f, 0.2f, 0.5f};
constexpr float LINE_SPACING = 1.4f;  // as the chat box's lines
constexpr float TEXT_SCALE = 0.75f;    // two moves and a number fit the narrow panel
constexpr float GAP = 0.01f;          // between the columns

void drawSmallText(const char* text, float x, float y) {
    // Translating before scaling keeps x and y in panel units and shrinks only the glyphs, which
    // is why measured widths are multiplied by TEXT_SCALE elsewhere.
    glPushMatrix();
    glTranslatef(x, y, 0);
    glScalef(TEXT_SCALE, TEXT_SCALE, 1);
    drawText(text, 0, 0);
    glPopMatrix();
}

float lineStep() { return LINE_SPACING * TEXT_SCALE * lineHeight(); }
// At the right edge, below the clock and the ping, clear of the banner and
// above the game buttons.
constexpr float X = 0.58f, Y = -0.26f, W = 0.4f, H = 0.89f;
constexpr float CHAT_CLEARANCE = 0.5f;  // the chat box's band along the bottom

// The number column: room for three digits and the dot.
float numberWidth() { return TEXT_SCALE * textWidth("000.") + GAP; }

}  // namespace

MoveList::MoveList() : NWidget(nullptr, "Moves", 0, 0, 0, 0) {
    for (int i = 0; i < 4; ++i) color[i] = COLOR[i];
    new NBorder("Moves", this, MARGIN, ALIGN_CENTER);
    layout(X, Y, W, H);
}

void MoveList::place(float extentX, float extentY) {
    // Keeps the distances from the right and top edges that the panel has in a 1 x 1 frame: 0.02
    // and 0.37.
    rightEdge = extentX - (1 - (X + W));
    topEdge = extentY - (1 - (Y + H));
    // Takes the lower of Y and the chat box's top. For extentY 0.75 that is -0.26, with topEdge
    // 0.38, so fit makes the panel 0.64 high instead of 0.89.
    bottomLimit = std::min(Y, -extentY + CHAT_CLEARANCE);
    fit();
}

// Wide enough for the number and the two widest moves ("Qxf7+", "Rxe8#"),
// at the right edge; as tall as the window leaves room for.
void MoveList::fit() {
    float widest = 0;
    for (const std::string& m : moves) widest = std::max(widest, TEXT_SCALE * textWidth(m.c_str()));
    const float w = std::max(W, numberWidth() + 2 * (widest + GAP) + 2 * MARGIN);
    // The 0.2 minimum wins over bottomLimit when the window is very low.
    const float h = std::max(0.2f, std::min(H, topEdge - bottomLimit));
    if (w == width && h == height && x == rightEdge - w && y == topEdge - h) return;
    // The right and top edges stay fixed, so extra width grows to the left and extra height
    // downward.
    layout(rightEdge - w, topEdge - h, w, h);
}

void MoveList::setMoves(const std::vector<std::string>& list, bool black, int number) {
    // Must be worked out before moves is replaced. The size test comes first, so moves.back() is
    // read only when both lists are non-empty.
    const bool changed = list.size() != moves.size() || (!list.empty() && list.back() != moves.back());
    moves = list;
    if (changed) fit();
    blackFirst = black;
    firstNumber = number;
    if (markedMove >= int(moves.size())) markedMove = -1;
    // lastTop depends on moves and blackFirst, so both have to be set by now.
    top = std::min(top, lastTop());
}

void MoveList::setMarked(int move) {
    if (move < 0 || move >= int(moves.size())) move = -1;
    if (move == markedMove) return;  // the player may have scrolled away from it
    markedMove = move;
    if (markedMove < 0) return;
    const int line = lineOfMove(markedMove);
    const int first = firstShownLine();
    if (line >= first && line < first + visibleLines()) return;
    top = std::min(std::max(0, line - visibleLines() / 2), lastTop());
    follow = top == lastTop();
}

int MoveList::lineOfMove(int move) const { return (move + (blackFirst ? 1 : 0)) / 2; }

int MoveList::lineCount() const { return moves.empty() ? 0 : lineOfMove(int(moves.size()) - 1) + 1; }

std::string MoveList::lineText(int line) const {
    if (line < 0 || line >= lineCount()) return "";
    const int white = 2 * line - (blackFirst ? 1 : 0);  // index of the line's white move
    std::string text = std::to_string(firstNumber + line);
    if (white < 0) return text + "... " + moves[0];
    text += ". " + moves[size_t(white)];
    if (white + 1 < int(moves.size())) text += " " + moves[size_t(white) + 1];
    return text;
}

int MoveList::visibleLines() const {
    const float step = lineStep();
    if (step <= 0) return 0;
    float cx = 0, cy = 0, cw = width, ch = height;
    if (border) border->computeRemainingSize(cx, cy, cw, ch);
    // Counts whole lines only; a partly fitting line is dropped.
    return std::max(0, int(ch / step));
}

// The first line shown when the list is scrolled to its end: 30 lines with 12 visible give 18, and
// 0 means everything fits.
int MoveList::lastTop() const { return std::max(0, lineCount() - visibleLines()); }

int MoveList::firstShownLine() const { return follow ? lastTop() : std::min(top, lastTop()); }

void MoveList::scroll(int lines) {
    // Starts from the line really shown, because top may be stale while follow is set. Reaching
    // the end turns follow back on, so new moves scroll into view again.
    top = std::min(std::max(0, firstShownLine() + lines), lastTop());
    follow = top == lastTop();
}

int MoveList::mouse(int button, int pressed, float px, float py) {
    // Wheel events over the panel are taken on press and release, but only the press scrolls, so a
    // notch moves one line. Other buttons are left to the caller.
    if (!hit(px, py) || (button != WHEEL_UP && button != WHEEL_DOWN)) return 0;
    if (pressed) scroll(button == WHEEL_UP ? -1 : 1);
    return 1;
}

void MoveList::draw() {
    NWidget::draw();
    float cx = 0, cy = 0, cw = width, ch = height;
    if (border) border->computeRemainingSize(cx, cy, cw, ch);
    const float step = lineStep();
    // Columns: the number, white's move, black's move.
    const float numberW = numberWidth();
    const float moveW = (cw - numberW) / 2;
    glPushMatrix();
    glTranslatef(x + cx, y + cy, 0);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    const int first = firstShownLine(), shown = std::min(visibleLines(), lineCount() - first);
    for (int k = 0; k < shown; ++k) {
        const int line = first + k;
        // y points up, so the first line's baseline is one step below the top of the inner area.
        const float baseY = ch - float(k + 1) * step;
        const int white = 2 * line - (blackFirst ? 1 : 0);
        for (int side = 0; side < 2; ++side) {
            const int move = white + side;
            // Skips white's place when black moved first, and black's when the last line has no
            // reply yet.
            if (move < 0 || move >= int(moves.size())) continue;
            const float left = numberW + float(side) * moveW;
            if (move == markedMove) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glColor4fv(MARK_COLOR);
                // One step high, from a quarter step below the baseline, so marks on neighbouring
                // lines would touch without overlapping.
                glRectf(left - GAP / 2, baseY - 0.25f * step, left + moveW - GAP / 2, baseY + 0.75f * step);
            }
            drawSmallText(moves[size_t(move)].c_str(), left, baseY);
        }
        const std::string number = std::to_string(firstNumber + line) + (white < 0 ? "..." : ".");
        drawSmallText(number.c_str(), 0, baseY);
    }
    glPopAttrib();
    glPopMatrix();
}
