#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "window/callbacks.h"
#include "game/computer_player.h"
#include "window/frame_gather.h"
#include "game/game_actions.h"
#include "window/options_actions.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/visual_message.h"
#include "game/view_state.h"
#include "game/outgoing.h"
#include "game/promotion.h"
#include "game/move_entry.h"
#include "window/picking.h"
#include "render/board_frame.h"
#include "window/player_camera.h"
#include "chess/position.h"
#include "chess/rule_set.h"
#include "game/game_record.h"
#include "chess/rules.h"
#include "widgets/game_panels.h"
#include "widgets/move_list.h"
#include "widgets/options_widget.h"
#include "sound/game_sounds.h"
#include "widgets/promotion_chooser.h"
#include "window/gl_resources.h"
#include "render/piece_portrait.h"

namespace {

constexpr unsigned char KEY_BACKSPACE = 8;
constexpr unsigned char KEY_TAB = 9;  // opens the move line
constexpr unsigned char KEY_DELETE = 127;
constexpr unsigned char KEY_ENTER = 13;
constexpr unsigned char KEY_ESCAPE = 27;
constexpr float DRAG_STEP = 10;  // pixels of mouse travel per unit of dx, dy
constexpr int PAGE_LINES = 8;    // move list lines per Page Up or Page Down

// Mouse state.
int mod = 0;         // GLUT modifier bits at the last button event
int bdown = 0;       // button held: 0 none, 1 left, 2 middle, 3 right
int mpos[2] = {0, 0};  // last mouse position in window pixels
// A plain left press on the board becomes a click on its release, unless it
// turned into a drag on the way: a drag turns the camera, never plays.
bool clickPending = false;
int pressAt[2] = {0, 0};
constexpr int CLICK_SLOP = 4;  // pixels a hand may shake during a click

// A plain press on a piece of the side this window plays may become a drag
// instead: past CLICK_SLOP the piece leaves its square and follows the
// pointer, and the release drops it on the square under it.
struct Drag {
    bool armed = false;   // the press was on such a piece
    bool moving = false;  // the pointer has left the click's reach
    int row = -1, col = -1;
    Vec3<float> at;       // where the piece is drawn, above the board
};
Drag drag;
constexpr float DRAG_LIFT = 0.08f;  // a dragged piece floats this high over the board

constexpr int WHEEL_UP = 3;  // freeglut reports the wheel as buttons 3 and 4
constexpr int WHEEL_DOWN = 4;

bool quitAsked = false;  // "leave the game?" waits for y

void toggle(int& flag) { flag = flag == 0 ? 1 : 0; }

// Typing mode: every key but Enter edits the chat line. A full line takes no
// more characters until Enter or Backspace.
void editChatLine(unsigned char key) {
    if (key == KEY_BACKSPACE) {
        if (chatlen > 0) chatBuffer[--chatlen] = '\0';
        return;
    }
    if (chatlen >= CHAT_BUFFER_SIZE - 1) return;
    chatBuffer[chatlen++] = char(key);
    chatBuffer[chatlen] = '\0';
}

void sendChatLine() {
    if (typing && watching) {
        postMessage("Chat is for the players: a spectator's lines are not sent");
    } else if (typing && clients[0].joined && chatlen > 0) {
        sendText(clients[0], chatBuffer, chatlen);
        // The sender sees its own line too, named as the other side sees it.
        showChatText((std::string(clients[0].name) + ": " + std::string(chatBuffer, size_t(chatlen))).c_str());
    }
    chatlen = 0;
    typing = 0;
}

void printCheck() {
    std::printf("Check, white:%d  black:%d\n", int(incheck(board, WHITE)), int(incheck(board, BLACK)));
}

void printGameOver() {
    if (!clients[0].board) return;
    ChessPiece(&b)[64] = *clients[0].board;
    const int white = gameover(b, WHITE);
    const int black = gameover(b, BLACK);
    std::printf("Gameover: %d %d\n", white, black);
}

// Window pixels to the head-up frame, which keeps its units at a fixed pixel size.
float normalizedX(int x) { return (2.0f * float(x) / float(ww) - 1.0f) * hudExtentX(); }
float normalizedY(int y) { return (1.0f - 2.0f * float(y) / float(wh)) * hudExtentY(); }

void dropSelection() {
    selPos[0] = selPos[1] = -1;
    clients[0].numValidMoves = 0;
}

// The waiting promotion goes out with the piece chosen, and the choice hides.
void sendPromotion(int piece) {
    if (!sendPendingPromotion(piece)) return;
    if (promotionChooser) promotionChooser->hide();
    glutPostRedisplay();
}

void cancelPromotion() {
    pendingPromotion().waiting = false;
    if (promotionChooser) promotionChooser->hide();
}

// A standard game's pawn move to the last row asks for its piece first.
bool askPromotion(int row, int col) {
    if (RuleSet(clients[0].rules) != RuleSet::Standard || !isPromotionMove(board, selPos[0], selPos[1], row))
        return false;
    PendingPromotion& pending = pendingPromotion();
    pending = {true, selPos[0], selPos[1], row, col, Team(clients[0].turn)};
    if (promotionChooser) {
        promotionChooser->chosen = sendPromotion;
        promotionChooser->drawModel = [](int team, int kind, float x0, float y0, float x1, float y1) {
            drawPiecePortrait(lists[team][kind], x0, y0, x1, y1);
        };
        promotionChooser->show(pending.side);
    }
    std::printf("promotion: choose q, r, b or n\n");
    return true;
}

// A left click on the board: a piece of the side this window plays is
// selected (another one switches to it, the selected one again drops it);
// with destinations shown, any other square is where the selected piece goes.
void clickBoard(int x, int y) {
    if (watching) return;  // a spectator plays no side
    int row = -1, col = -1;
    const bool hit = selectBoard(x, wh - 1 - y, row, col) && row >= 0 && col >= 0;
    const ChessPiece* p = hit ? &board[row * 8 + col] : nullptr;
    const bool own = p && p->kind != EMPTY && p->team == playingSide();
    const bool reselected = own && row == selPos[0] && col == selPos[1];
    cancelPromotion();
    if (hit && !own && selectedDestinations().count != 0) {
        if (!askPromotion(row, col)) sendMove(clientFor(clients[0].turn), selPos[0], selPos[1], row, col);
        return dropSelection();
    }
    dropSelection();
    if (!own || reselected) return;
    selPos[0] = row;
    selPos[1] = col;
    sendValidMovesRequest(clients[0], row, col);
}

void closeMoveLine() {
    moveLine().open = false;
    moveLine().text.clear();
}

// The move line takes every key: Enter plays the move or says why not and
// keeps the line, Escape closes it.
void editMoveLine(unsigned char key) {
    std::string& text = moveLine().text;
    if (key == KEY_ESCAPE) return closeMoveLine();
    if (key == KEY_BACKSPACE || key == KEY_DELETE) {
        if (!text.empty()) text.pop_back();
        return;
    }
    if (key == KEY_ENTER) {
        std::string why;
        if (!playMoveLine(why)) {
            std::printf("move line: %s\n", why.c_str());
            postMessage(why.c_str());
            return;
        }
        std::printf("move line: played %s\n", text.c_str());
        cancelPromotion();
        dropSelection();
        return closeMoveLine();
    }
    if (key >= ' ' && key < KEY_DELETE && text.size() < MOVE_LINE_LIMIT) text += char(key);
}

// The press at (x, y) may start a drag: it is on a piece of the side this window plays.
void armDrag(int x, int y) {
    drag = Drag();
    int row = -1, col = -1;
    if (watching || !selectBoard(x, wh - 1 - y, row, col) || !onBoard(row, col)) return;
    const ChessPiece& p = board[row * 8 + col];
    if (p.kind == EMPTY || p.team != playingSide()) return;
    drag.armed = true;
    drag.row = row;
    drag.col = col;
}

// The piece follows the pointer; its moves are outlined as a click on it shows them.
void dragTo(int x, int y) {
    if (!drag.moving) {
        drag.moving = true;
        cancelPromotion();
        dropSelection();
        selPos[0] = drag.row;
        selPos[1] = drag.col;
        sendValidMovesRequest(clients[0], drag.row, drag.col);
        drag.at = Vec3<float>(squareCentre(drag.col), DRAG_LIFT, squareCentre(drag.row));
    }
    pointAboveBoard(x, wh - 1 - y, DRAG_LIFT, drag.at);
}

// A legal move goes out as a click would send it; anything else (off the
// board, the same square, an illegal square) leaves the piece where it stood.
void dropDragged(int x, int y) {
    const Drag dropped = drag;
    drag = Drag();
    int row = -1, col = -1;
    if (!selectBoard(x, wh - 1 - y, row, col) || !onBoard(row, col)) return;
    const ChessClient& me = clients[0];
    const ChessPosition position = livePosition(board, me.turn, RuleSet(me.rules));
    bool legal = false;
    for (const Move& m : legalMovesFrom(position, dropped.row, dropped.col))
        legal = legal || (m.toRow == row && m.toCol == col);
    if (!legal || me.turn != playingSide()) return;
    selPos[0] = dropped.row;
    selPos[1] = dropped.col;
    if (!askPromotion(row, col)) sendMove(clientFor(me.turn), dropped.row, dropped.col, row, col);
    dropSelection();
}

// A game still being played here: leaving it is asked first.
bool gameInProgress() {
    return !replayActive() && !watching && clients[0].board && !clients[0].gameOver &&
           (localGame || clients[0].joined);
}

void quitKey() {
    if (!gameInProgress()) quitGame();
    quitAsked = true;
    postMessage("leave the game? y leaves, any other key stays");
}

}  // namespace

MoveInFlight draggedPiece() {
    MoveInFlight held;
    if (!drag.moving) return held;
    held.active = 1;
    held.toRow = drag.row;
    held.toCol = drag.col;
    held.pos = drag.at;
    return held;
}

void quitGame() {
    windowClosing();
    std::exit(0);
}

void windowClosing() {
    if (!localGame) sendQuit(clients[0]);
}

void keys(unsigned char key, int, int) {
    if (editingName()) {
        nameEditKey(key);
        glutPostRedisplay();
        return;
    }
    if (typing && key != KEY_ENTER) {
        editChatLine(key);
        return;
    }
    if (moveLine().open) {
        editMoveLine(key);
        glutPostRedisplay();
        return;
    }
    std::printf("key %d\n", key);
    if (pendingPromotion().waiting) {
        // While a promotion waits, q, r, b and n choose; Escape gives the move up.
        const PieceKind piece = promotionPieceOfKey(key);
        if (piece != EMPTY) return sendPromotion(piece);
        if (key == KEY_ESCAPE) return cancelPromotion();
    }
    if (quitAsked) {
        quitAsked = false;
        if (key == 'y') quitGame();
        postMessage("Staying in the game");
        glutPostRedisplay();
        return;
    }
    // A resignation waits for R or y; any other key calls it off.
    if (key != 'R' && key != 'y') cancelResign();
    switch (key) {
        case KEY_ENTER: sendChatLine(); break;
        case 't': typing = 1; break;
        case KEY_TAB: moveLine().open = true; break;
        case 'A': computerPlayerKey(); break;
        case 'a': computerMoveNow(); break;
        case 'c': printCheck(); break;
        case 'g': printGameOver(); break;
        case 'S': toggle(drawShadows); break;
        case 's': toggle(drawSpec); break;
        case 'l': toggle(drawLabels); break;
        case '`':
        case '~': toggle(drawOptions); break;
        case 'R': resignKey(); break;
        case 'y': confirmKey(); break;
        case 'D': drawKey(); break;
        case 'N': rematchKey(); break;
        case 'u': takeBackKey(); break;
        case 'B': computerBothKey(); break;
        case 'L': stepComputerLevel(1); break;
        case 'm': toggle(drawMoves); break;
        case KEY_ESCAPE:
        case 'q': quitKey(); break;
        case 'v': turnViewAround(); break;
        case ' ': toggleReplayAutoplay(); break;
        case 'z': resetCamera(); break;
        case 'M': postMessage(toggleMute() ? "Sound off" : "Sound on"); break;
        default: break;
    }
    showOptionFlags();
    glutPostRedisplay();
}

void specialKeys(int key, int, int) {
    if (typing || editingName()) return;
    std::printf("special key %d\n", key);
    switch (key) {
        case GLUT_KEY_LEFT: replayStep(-1); break;
        case GLUT_KEY_RIGHT: replayStep(1); break;
        case GLUT_KEY_HOME: replayGoTo(0); break;
        case GLUT_KEY_END: replayGoTo(int(replayGame().moves.size())); break;
        case GLUT_KEY_PAGE_UP:
            if (moveList) moveList->scroll(-PAGE_LINES);
            break;
        case GLUT_KEY_PAGE_DOWN:
            if (moveList) moveList->scroll(PAGE_LINES);
            break;
        default: break;
    }
    glutPostRedisplay();
}

void mouse(int button, int state, int x, int y) { mouseButton(button, state, x, y, glutGetModifiers()); }

void mouseButton(int button, int state, int x, int y, int modifiers) {
    if (button == WHEEL_UP || button == WHEEL_DOWN) {
        if (state == GLUT_DOWN) zoomCamera(button == WHEEL_UP ? 1 : -1);
        glutPostRedisplay();
        return;
    }
    mod = modifiers;
    bdown = state == GLUT_DOWN ? button + 1 : 0;
    mpos[0] = x;
    mpos[1] = y;
    const int pressed = state == GLUT_DOWN ? 1 : 0;
    if (button == GLUT_LEFT_BUTTON && !pressed && drag.moving) {
        clickPending = false;
        dropDragged(x, y);
        glutPostRedisplay();
        return;
    }
    drag = Drag();
    if (button == GLUT_LEFT_BUTTON && !pressed && clickPending) {
        clickPending = false;
        if (!replayActive()) clickBoard(x, y);
        glutPostRedisplay();
        return;
    }
    clickPending = false;
    if (drawOptions && pressed && button == GLUT_LEFT_BUTTON && nameLineClicked(normalizedX(x), normalizedY(y))) {
        glutPostRedisplay();
        return;
    }
    if (drawOptions && optionsWidget && optionsWidget->mouse(button, pressed, normalizedX(x), normalizedY(y)))
        return;
    if (gamePanelsMouse(drawOptions, drawMoves, button, pressed, normalizedX(x), normalizedY(y))) return;
    // A replay is watched, not played; a press with a modifier is for the camera.
    if (bdown == 1 && modifiers == 0 && !replayActive()) {
        clickPending = true;
        pressAt[0] = x;
        pressAt[1] = y;
        armDrag(x, y);
    }
    glutPostRedisplay();
}

void motion(int x, int y) {
    const float dx = float(x - mpos[0]) / DRAG_STEP;
    const float dy = float(y - mpos[1]) / DRAG_STEP;
    if (std::abs(x - pressAt[0]) > CLICK_SLOP || std::abs(y - pressAt[1]) > CLICK_SLOP) clickPending = false;
    if (drag.armed && bdown == 1 && (drag.moving || !clickPending)) {
        dragTo(x, y);
        mpos[0] = x;
        mpos[1] = y;
        glutPostRedisplay();
        return;
    }
    if (drawOptions && optionsWidget &&
        optionsWidget->motion(bdown, bdown > 0 ? 1 : 0, normalizedX(x), normalizedY(y)))
        return;
    const bool ctrl = (mod & GLUT_ACTIVE_CTRL) != 0;
    const bool shift = (mod & GLUT_ACTIVE_SHIFT) != 0;
    // The banner and the question stay on screen: a camera drag passes over them.
    if (!ctrl && !shift && gamePanelsMotion(drawOptions, bdown, bdown > 0 ? 1 : 0, normalizedX(x), normalizedY(y)))
        return;
    if (bdown == 1 && ctrl) {
        crot.x += dy;
        crot.y += dx;
    } else if (bdown == 2 && ctrl) {
        cpos.z -= 0.1f * dy;
    } else if (bdown == 2 && shift) {
        cpos.x += 0.1f * dx;
        cpos.y += 0.1f * dy;
    } else if (bdown == 3 && ctrl) {
        lpos1 = Vec3<float>(4.0f * float(x - ww / 2) / float(ww), 1.2f, 4.0f * float(y - wh / 2) / float(wh));
        std::printf("%f %f\n", lpos1.x, lpos1.z);
    }
    mpos[0] = x;
    mpos[1] = y;
    glutPostRedisplay();
}

void resize(int w, int h) {
    ww = w > 0 ? w : 1;
    wh = h > 0 ? h : 1;
    glViewport(0, 0, ww, wh);
    placePanels(hudExtentX(), hudExtentY());
}
