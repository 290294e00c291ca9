// A whole game as the window lives it, with the test playing the server over
// loopback: resigning, draw offers, the result banner, the rematch that starts
// the next game, take-backs and the computer on both sides of a local game,
// and the marks of the last move and of a king in check in the drawn frame.
// This program supplies its own glutSwapBuffers, glutPostRedisplay and
// glutTimerFunc, which the shell's code calls in place of the library's, so
// that a test can read the frame that was about to be shown.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "window/callbacks.h"
#include "game/animation.h"
#include "game/computer_player.h"
#include "game/connect.h"
#include "window/frame_gather.h"
#include "game/game_actions.h"
#include "game/game_record.h"
#include "game/game_view.h"
#include "game/handlers.h"
#include "game/session.h"
#include "game/view_state.h"
#include "game/visual_message.h"
#include "chess/rules.h"
#include "math/timestamp.h"
#include "render/lighting.h"
#include "tests/net/loopback.h"
#include "tests/support/game_scene.h"
#include "tests/support/png_write.h"
#include "tests/support/scratch_dir.h"
#include "widgets/game_panels.h"
#include "widgets/level_chooser.h"
#include "widgets/move_list.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/ntextbox.h"
#include "widgets/question_widget.h"
#include "widgets/result_banner.h"

namespace {

std::vector<unsigned char> shownFrame;  // the back buffer at the last swap

}  // namespace

extern "C" void glutSwapBuffers() { shownFrame = gltest::readBack(0, 0, gltest::WINDOW_SIZE, gltest::WINDOW_SIZE); }
extern "C" void glutPostRedisplay() {}
extern "C" void glutTimerFunc(unsigned, void (*)(int), int) {}

namespace {

constexpr int SIZE = GameScene::SIZE;

// The moves of the shortest mate, as the server announces them.
const Bytes F3 = {6, 5, 5, 5}, E5 = {1, 4, 3, 4}, G4 = {6, 6, 4, 6}, QH4 = {0, 3, 4, 7};

Bytes boardBytes(const Board& b) {
    Bytes out;
    for (const ChessPiece& p : b) {
        out.push_back(uint8_t(p.team));
        out.push_back(uint8_t(p.kind));
        out.push_back(p.index);
    }
    return out;
}

Bytes startBoard() {
    Board b;
    initBoard(b);
    return boardBytes(b);
}

// What a new game starts with: the join reply naming the side, the board, the turn.
std::vector<Bytes> newGame(const char* side, const char* opponent) {
    return {frame(CH_JOIN, bytesOf(std::string(side) + " " + opponent)), frame(CH_BOARD, startBoard()),
            frame(CH_CHANGE_TURN, {1})};
}

std::vector<Bytes> moveThenTurn(const Bytes& move, int nextTurn) {
    return {frame(CH_BOARD_CHANGED, move), frame(CH_CHANGE_TURN, {uint8_t(nextTurn)})};
}

// A loopback listener on the given port.
int listenOn(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Window pixels of a head-up point: the frame keeps its units at a fixed
// pixel size, so a small test window shows less than -1 to 1.
int pixelX(float x) { return int((x / hudExtentX() + 1) / 2 * SIZE); }
int pixelY(float y) { return int((1 - y / hudExtentY()) / 2 * SIZE); }

int countOfType(const std::vector<Frame>& frames, int type) {
    int n = 0;
    for (const Frame& f : frames) n += f.type == type;
    return n;
}

// The window of one or two players, each client on a connection whose server
// end the test plays; records go to a scratch folder.
class GameFlow : public GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        setupLighting();
        const std::string data = scratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        ai = computerBoth = 0;
        watching = 0;
        releaseMessage();
        ::testing::internal::CaptureStdout();
        buildPanels("me");
        ::testing::internal::GetCapturedStdout();
        connectGameButtons();
        crot.x = 90;  // straight down, so each square is a clear rectangle
        cpos.z = -2.6f;
        drawShadows = 0;
    }
    void TearDown() override {
        for (ChessClient& c : clients) c.sock.close();
        deletePanels();
        releaseMessage();
    }

    // Joins client `i` to a server end of its own.
    void connect(int i, ChessClient client) {
        clients[i].sock.close();
        clients[i] = client;
        clients[i].sock.close();
        clients[i].sock = Socket(connectTo(server.port));
        peers[i] = Peer(server.acceptOne());
        ASSERT_TRUE(peers[i].connected());
    }

    // A networked player, as serve and connect modes make client 0.
    void playNetworked() {
        localGame = 0;
        connect(0, ChessClient(&board, "me", onConnected, onCapture, onText, onGameOver));
        attachGameHandlers(0);
    }

    // Both players of a local game.
    void playLocal() {
        localGame = 1;
        connect(0, ChessClient(&board, "Player 1", nullptr, nullptr, nullptr, nullptr));
        connect(1, ChessClient(nullptr, "Player 2", nullptr, nullptr, nullptr, nullptr));
        attachGameHandlers(1);
    }

    // Sends the frames as the server would, then lets client i handle them.
    void serverSends(int i, const std::vector<Bytes>& frames) {
        Bytes all;
        for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
        ASSERT_TRUE(peers[i].send(all));
        ASSERT_TRUE(waitReadable(clients[i].sock.fd, 1.0));
        ::testing::internal::CaptureStdout();
        while (clients[i].recvMessage(0.05) > 0) {
        }
        ::testing::internal::GetCapturedStdout();
        updateGamePanels();
    }

    // Every frame client i sent until its line is quiet.
    std::vector<Frame> sent(int i = 0) {
        std::vector<Frame> frames;
        while (!peers[i].quiet(0.05)) frames.push_back(peers[i].read());
        return frames;
    }

    std::string press(const std::string& keysPressed) {
        ::testing::internal::CaptureStdout();
        for (char c : keysPressed) keys(static_cast<unsigned char>(c), 0, 0);
        updateGamePanels();
        return ::testing::internal::GetCapturedStdout();
    }

    // A left click on the centre of a button, given in head-up coordinates
    // through its parents' corners.
    void clickButton(const NButton* button, const NWidget* panel) {
        const float nx = panel->x + button->x + button->width / 2, ny = panel->y + button->y + button->height / 2;
        const int px = pixelX(nx), py = pixelY(ny);
        ::testing::internal::CaptureStdout();
        mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, px, py, 0);
        mouseButton(GLUT_LEFT_BUTTON, GLUT_UP, px, py, 0);
        ::testing::internal::GetCapturedStdout();
        updateGamePanels();
    }

    // A left click on the centre of square (row, col) of the board.
    void clickSquare(int row, int col) {
        double wx, wy;
        project((float(col) + 0.5f) * 0.25f - 1, 0, (float(row) + 0.5f) * 0.25f - 1, wx, wy);
        ::testing::internal::CaptureStdout();
        mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, int(wx), SIZE - 1 - int(wy), 0);
        mouseButton(GLUT_LEFT_BUTTON, GLUT_UP, int(wx), SIZE - 1 - int(wy), 0);
        ::testing::internal::GetCapturedStdout();
    }

    static std::string statusLine() { return gatherFrame().texts.status; }

    Listener server;
    Peer peers[NUM_CLIENTS];
};

TEST_F(GameFlow, ResignationWaitsForItsConfirmation) {
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    press("R");
    ASSERT_TRUE(questionWidget->shown());
    EXPECT_STREQ(questionWidget->text->text, "Resign the game as White?");
    EXPECT_EQ(countOfType(sent(), CH_RESIGN), 0);
    press("S");  // any other key calls it off, and does its own job
    EXPECT_FALSE(questionWidget->shown());
    EXPECT_EQ(drawShadows, 1);
    press("y");  // a confirmation of nothing
    EXPECT_EQ(countOfType(sent(), CH_RESIGN), 0);

    struct Case {
        const char* keys;
    } confirmations[] = {{"Ry"}, {"RR"}};
    for (const Case& c : confirmations) {
        press(c.keys);
        EXPECT_EQ(countOfType(sent(), CH_RESIGN), 1) << c.keys;
        EXPECT_FALSE(questionWidget->shown()) << c.keys;
    }
    // The question's cancel button calls it off too.
    press("R");
    clickButton(questionWidget->no, questionWidget);
    EXPECT_FALSE(questionWidget->shown());
    press("y");
    EXPECT_EQ(countOfType(sent(), CH_RESIGN), 0);
}

TEST_F(GameFlow, DrawOffersAreMadeShownDeclinedAcceptedAndVoided) {
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    press("D");
    EXPECT_EQ(countOfType(sent(), CH_DRAW_OFFER), 1);
    EXPECT_STREQ(vm->text, "You offer a draw");
    press("D");
    EXPECT_EQ(countOfType(sent(), CH_DRAW_OFFER), 0) << "one offer stands at a time";

    // Eve's offer is shown until answered: declined by its button...
    serverSends(0, {frame(CH_DRAW_OFFER)});
    ASSERT_TRUE(questionWidget->shown());
    EXPECT_STREQ(questionWidget->text->text, "Eve offers a draw");
    clickButton(questionWidget->no, questionWidget);
    EXPECT_FALSE(questionWidget->shown());
    EXPECT_EQ(countOfType(sent(), CH_DRAW_OFFER), 0);

    // ... or accepted by the key; a new offer shows again.
    serverSends(0, {frame(CH_DRAW_OFFER)});
    ASSERT_TRUE(questionWidget->shown());
    press("D");
    EXPECT_EQ(countOfType(sent(), CH_DRAW_OFFER), 1);
    EXPECT_FALSE(questionWidget->shown());

    // An offer lapses with the offering side's next move.
    serverSends(0, moveThenTurn(F3, BLACK));
    serverSends(0, {frame(CH_DRAW_OFFER)});
    ASSERT_TRUE(questionWidget->shown());
    serverSends(0, moveThenTurn(E5, WHITE));
    EXPECT_FALSE(questionWidget->shown());
}

// Mate, the banner, the rematch asked for by the opponent and accepted, and
// the next game as the other side, with a record of each game and the chat kept.
TEST_F(GameFlow, ResultBannerStaysUntilTheRematchStartsTheNextGame) {
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    EXPECT_EQ(rotating, 0.0);
    serverSends(0, {frame(CH_TEXT, bytesOf("good luck"))});
    serverSends(0, moveThenTurn(F3, BLACK));
    serverSends(0, moveThenTurn(E5, WHITE));
    serverSends(0, moveThenTurn(G4, BLACK));
    serverSends(0, moveThenTurn(QH4, WHITE));
    EXPECT_EQ(moveList->lineCount(), 2);
    EXPECT_EQ(moveList->lineText(0), "1. f3 e5");
    EXPECT_EQ(moveList->lineText(1), "2. g4 Qh4#");
    EXPECT_FALSE(resultBanner->shown());
    press("N");
    EXPECT_EQ(countOfType(sent(), CH_REMATCH), 0) << "no rematch while the game is on";

    serverSends(0, {frame(CH_GAME_OVER, {CH_CHECKMATE}), frame(CH_RESULT, {OUTCOME_BLACK_WON, ENDING_CHECKMATE})});
    ASSERT_TRUE(resultBanner->shown());
    EXPECT_STREQ(resultBanner->headline->text, "Black wins by checkmate");
    EXPECT_STREQ(resultBanner->detail->text, "You lost");
    EXPECT_STREQ(resultBanner->hint->text, "Press N for a rematch");
    EXPECT_TRUE(resultBanner->rematchShown());
    const std::string firstRecord = recordPath();
    GameRecord game;
    std::string error;
    ASSERT_TRUE(readPgnFile(firstRecord, game, error)) << error;
    EXPECT_EQ(game.result, "0-1");
    EXPECT_EQ(game.white, "me");
    EXPECT_EQ(game.black, "Eve");
    EXPECT_EQ(game.moves.size(), 4u);

    // The banner stays; Eve asks, the banner says so, and its button accepts.
    for (int i = 0; i < 3; ++i) display();
    EXPECT_TRUE(resultBanner->shown());
    serverSends(0, {frame(CH_REMATCH)});
    EXPECT_STREQ(resultBanner->hint->text, "Eve asks for a rematch (N)");
    clickButton(resultBanner->rematch, resultBanner);
    EXPECT_EQ(countOfType(sent(), CH_REMATCH), 1);

    // The next game, as black: a clean board, list and banner, the view turns,
    // the chat box keeps its text, and the record is a new file.
    serverSends(0, newGame("black", "Eve"));
    EXPECT_FALSE(resultBanner->shown());
    EXPECT_EQ(moveList->lineCount(), 0);
    EXPECT_EQ(rotating, 1.0);
    EXPECT_STREQ(textWidget->textBox->buffer, "Eve: good luck");
    EXPECT_EQ(board[6 * 8 + 5].kind, PAWN) << "f2 is back";
    serverSends(0, moveThenTurn({6, 4, 4, 4}, BLACK));
    EXPECT_NE(recordPath(), firstRecord);
    ASSERT_TRUE(readPgnFile(recordPath(), game, error)) << error;
    EXPECT_EQ(game.white, "Eve");
    EXPECT_EQ(game.result, "*");

    // A third game as white turns the view back.
    serverSends(0, {frame(CH_RESULT, {OUTCOME_WHITE_WON, ENDING_RESIGNATION})});
    EXPECT_STREQ(resultBanner->headline->text, "Black resigned");
    press("N");
    EXPECT_EQ(countOfType(sent(), CH_REMATCH), 1);
    EXPECT_STREQ(resultBanner->detail->text, "You lost");
    EXPECT_STREQ(resultBanner->hint->text, "Rematch asked: waiting for Eve");
    rotating = 0;
    serverSends(0, newGame("white", "Eve"));
    EXPECT_EQ(rotating, 1.0);
}

// A spectator's window names the two players, plays no side, offers no
// rematch, shows the result without a "you", and records the players' game.
TEST_F(GameFlow, ASpectatorsWindowWatchesAndPlaysNothing) {
    playNetworked();
    watching = 1;
    serverSends(0, newGame("white", "Ann against Bob"));
    EXPECT_EQ(statusLine(), "Watching Ann (white) against Bob (black)");
    clickSquare(6, 4);
    press("NRyD");
    const std::vector<Frame> frames = sent();
    EXPECT_EQ(selPos[0], -1);
    for (int type : {CH_VALID_MOVES, CH_REMATCH, CH_RESIGN, CH_DRAW_OFFER}) EXPECT_EQ(countOfType(frames, type), 0) << type;
    press("thi\r");
    EXPECT_EQ(countOfType(sent(), CH_TEXT), 0);
    EXPECT_STREQ(vm->text, "Chat is for the players: a spectator's lines are not sent");

    serverSends(0, moveThenTurn(F3, BLACK));
    serverSends(0, {frame(CH_RESULT, {OUTCOME_WHITE_WON, ENDING_RESIGNATION})});
    ASSERT_TRUE(resultBanner->shown());
    EXPECT_STREQ(resultBanner->headline->text, "Black resigned");
    EXPECT_STREQ(resultBanner->detail->text, "");
    EXPECT_FALSE(resultBanner->rematchShown());
    EXPECT_EQ(statusLine(), "Watching Ann (white) against Bob (black). Game over: Black resigned");
    GameRecord game;
    std::string error;
    ASSERT_TRUE(readPgnFile(recordPath(), game, error)) << error;
    EXPECT_EQ(game.white, "Ann");
    EXPECT_EQ(game.black, "Bob");
}

// A player's window says which side it plays; the chat names who speaks, the
// sender's own line included.
TEST_F(GameFlow, ThePlayersSideAndTheChatsSpeakers) {
    playNetworked();
    serverSends(0, newGame("black", "Eve"));
    EXPECT_EQ(statusLine(), "Eve (white's) turn   You play Black");
    serverSends(0, {frame(CH_TEXT, bytesOf("hi"))});
    EXPECT_STREQ(textWidget->textBox->buffer, "Eve: hi");
    press("thello\r");
    const std::vector<Frame> frames = sent();
    ASSERT_EQ(countOfType(frames, CH_TEXT), 1);
    EXPECT_STREQ(textWidget->textBox->buffer, "me: hello");

    // While the computer searches, the status line says so.
    computerLevel = levels[1];
    press("a");
    EXPECT_EQ(statusLine(), "Eve (white's) turn   You play Black   thinking...");
    waitForComputerPlayer();
    ::testing::internal::CaptureStdout();
    computerPlayerTick();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(statusLine(), "Eve (white's) turn   You play Black");
    computerLevel = DEFAULT_LEVEL;
}

// When the opponent has left for good no rematch can come: the banner offers
// a new opponent, and N asks the server for one by joining again.
TEST_F(GameFlow, AfterAnAbandonedGameNLooksForANewOpponent) {
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    serverSends(0, {frame(CH_RESULT, {OUTCOME_WHITE_WON, ENDING_ABANDONED})});
    ASSERT_TRUE(resultBanner->rematchShown());
    EXPECT_STREQ(resultBanner->rematch->label->text, "new opponent (N)");
    EXPECT_STREQ(resultBanner->hint->text, "Eve has left: press N to find a new opponent");
    clickButton(resultBanner->rematch, resultBanner);
    std::vector<Frame> frames = sent();
    EXPECT_EQ(countOfType(frames, CH_REMATCH), 0);
    ASSERT_EQ(countOfType(frames, CH_JOIN), 1);
    EXPECT_EQ(frames[0].payload, bytesOf("me"));
    EXPECT_STREQ(resultBanner->hint->text, "Looking for a new opponent...");
    serverSends(0, newGame("black", "Zed"));
    EXPECT_FALSE(resultBanner->shown());
    EXPECT_EQ(statusLine(), "Zed (white's) turn   You play Black");
}

// A lost connection stops the clock and says so; the banner gives the reason
// a connection failed and N tries again.
TEST_F(GameFlow, ALostOrFailedConnectionSaysWhyAndOffersToTryAgain) {
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    EXPECT_EQ(statusLine(), "me (white's) turn   You play White");
    peers[0] = Peer();  // the server goes away
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 20 && clients[0].joined; ++i) clients[0].recvMessage(0.05);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(statusLine(), "Disconnected");
    const std::string clock = gatherFrame().texts.clock;
    usleep(150 * 1000);
    EXPECT_EQ(gatherFrame().texts.clock, clock) << "the clock stands still";

    // Nothing listens on the port: refused, and the banner says so.
    Listener later;
    const int port = later.port;
    close(later.fd);
    ::testing::internal::CaptureStdout();
    makePlayerClient();
    connectClient(clients[0], "127.0.0.1", port);
    ::testing::internal::GetCapturedStdout();
    updateGamePanels();
    ASSERT_TRUE(resultBanner->rematchShown());
    EXPECT_STREQ(resultBanner->headline->text, "Not connected");
    EXPECT_EQ(std::string(resultBanner->detail->text),
              "Connection refused by 127.0.0.1:" + std::to_string(port) + " (no game server there?)");
    EXPECT_STREQ(resultBanner->rematch->label->text, "try again (N)");

    // The server is there now: the button connects again and joins.
    later.fd = listenOn(port);
    ASSERT_GE(later.fd, 0);
    clickButton(resultBanner->rematch, resultBanner);
    Peer joined(later.acceptOne());
    ASSERT_TRUE(joined.connected());
    EXPECT_EQ(joined.read().type, CH_JOIN);
    EXPECT_EQ(clients[0].awaitingJoin, 1);
}

// The banner stays on screen; a Ctrl + left drag that crosses its button
// still turns the camera.
TEST_F(GameFlow, CameraDragPassesOverTheBanner) {
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    serverSends(0, {frame(CH_RESULT, {OUTCOME_WHITE_WON, ENDING_RESIGNATION})});
    ASSERT_TRUE(resultBanner->rematchShown());
    const NButton* b = resultBanner->rematch;
    const float nx = resultBanner->x + b->x + b->width / 2, ny = resultBanner->y + b->y + b->height / 2;
    const int px = pixelX(nx), py = pixelY(ny);
    const float before = crot.y;
    ::testing::internal::CaptureStdout();
    mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, px - 10, py, GLUT_ACTIVE_CTRL);
    motion(px, py);
    motion(px + 10, py);
    mouseButton(GLUT_LEFT_BUTTON, GLUT_UP, px + 10, py, GLUT_ACTIVE_CTRL);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(crot.y, before + 2.0f) << "20 pixels to the right, a tenth of a degree each";
}

// Both sides play at this window: each action goes out through the client of
// the side it is taken for.
TEST_F(GameFlow, LocalGameActsForTheSideConcerned) {
    playLocal();
    serverSends(0, newGame("white", "Player 2"));
    serverSends(1, newGame("black", "Player 1"));

    // White, on turn, offers; the offer reaches black's client; black accepts.
    press("D");
    EXPECT_EQ(countOfType(sent(0), CH_DRAW_OFFER), 1);
    EXPECT_EQ(countOfType(sent(1), CH_DRAW_OFFER), 0);
    serverSends(1, {frame(CH_DRAW_OFFER)});
    ASSERT_TRUE(questionWidget->shown());
    EXPECT_STREQ(questionWidget->text->text, "White offers Black a draw");
    press("D");
    EXPECT_EQ(countOfType(sent(1), CH_DRAW_OFFER), 1);
    EXPECT_EQ(countOfType(sent(0), CH_DRAW_OFFER), 0);

    // A declined offer still stands until its side moves: the question and
    // its hint go, and D still accepts it for the side it was made to.
    press("D");
    EXPECT_EQ(countOfType(sent(0), CH_DRAW_OFFER), 1);
    serverSends(1, {frame(CH_DRAW_OFFER)});
    ASSERT_TRUE(questionWidget->shown());
    clickButton(questionWidget->no, questionWidget);
    EXPECT_FALSE(questionWidget->shown());
    EXPECT_STREQ(vm->text, "Black declines the draw");
    press("D");
    EXPECT_EQ(countOfType(sent(1), CH_DRAW_OFFER), 1) << "black accepts after all";
    EXPECT_EQ(countOfType(sent(0), CH_DRAW_OFFER), 0) << "not a new offer by white";

    // Black on turn resigns through black's client.
    serverSends(0, moveThenTurn(F3, BLACK));
    serverSends(1, {frame(CH_CHANGE_TURN, {BLACK})});
    press("Ry");
    EXPECT_EQ(countOfType(sent(1), CH_RESIGN), 1);
    EXPECT_EQ(countOfType(sent(0), CH_RESIGN), 0);

    // The result: said as a resignation, not as the protocol's "WithDraw";
    // one key asks for the rematch of both sides.
    serverSends(0, {frame(CH_GAME_OVER, {CH_WITHDRAW}), frame(CH_RESULT, {OUTCOME_WHITE_WON, ENDING_RESIGNATION})});
    EXPECT_STREQ(vm->text, "Black resigned");
    EXPECT_EQ(statusLine(), "Game over: Black resigned");
    EXPECT_STREQ(resultBanner->hint->text, "Press N for a new game");
    press("N");
    EXPECT_EQ(countOfType(sent(0), CH_REMATCH), 1);
    EXPECT_EQ(countOfType(sent(1), CH_REMATCH), 1);
}

// In a local game the computer's keys act for the side on turn: `a` makes
// one move for it and `A` has the computer play that side from then on.
TEST_F(GameFlow, LocalGameComputerKeysActForTheSideOnTurn) {
    playLocal();
    serverSends(0, newGame("white", "Player 2"));
    serverSends(1, newGame("black", "Player 1"));
    computerLevel = levels[1];
    auto movesSent = [this](int i) {
        ::testing::internal::CaptureStdout();
        computerPlayerTick();
        waitForComputerPlayer();
        computerPlayerTick();
        ::testing::internal::GetCapturedStdout();
        return countOfType(sent(i), CH_MOVE);
    };
    serverSends(0, moveThenTurn(F3, BLACK));
    serverSends(1, {frame(CH_CHANGE_TURN, {BLACK})});
    press("a");
    EXPECT_EQ(movesSent(1), 1) << "black's move through black's client";
    EXPECT_EQ(countOfType(sent(0), CH_MOVE), 0);

    press("A");
    EXPECT_STREQ(vm->text, "The computer plays Black");
    EXPECT_EQ(movesSent(1), 1);
    serverSends(0, moveThenTurn(E5, WHITE));
    serverSends(1, {frame(CH_CHANGE_TURN, {WHITE})});
    EXPECT_EQ(movesSent(0), 0) << "white stays with the player";
    serverSends(0, moveThenTurn(G4, BLACK));
    serverSends(1, {frame(CH_CHANGE_TURN, {BLACK})});
    EXPECT_EQ(movesSent(1), 1);
    press("A");
    EXPECT_EQ(ai, 0);
    computerLevel = DEFAULT_LEVEL;
}

TEST_F(GameFlow, TakeBackUndoesTheMoveAndStopsTheComputer) {
    playLocal();
    serverSends(0, newGame("white", "Player 2"));
    serverSends(0, moveThenTurn(F3, BLACK));
    serverSends(0, moveThenTurn(E5, WHITE));
    serverSends(0, moveThenTurn(G4, BLACK));
    serverSends(0, moveThenTurn(QH4, WHITE));
    serverSends(0, {frame(CH_GAME_OVER, {CH_CHECKMATE}), frame(CH_RESULT, {OUTCOME_BLACK_WON, ENDING_CHECKMATE})});
    ASSERT_TRUE(resultBanner->shown());

    ai = computerBoth = 1;
    press("u");
    EXPECT_EQ(countOfType(sent(0), CH_TAKEBACK), 1);
    EXPECT_EQ(ai, 0);
    EXPECT_EQ(computerBoth, 0);

    // The server takes the mate back: the game goes on from the move before.
    Board before;
    initBoard(before);
    for (const Bytes& m : {F3, E5, G4}) movePiece(before, m[0], m[1], m[2], m[3]);
    serverSends(0, {frame(CH_TAKEBACK), frame(CH_BOARD, boardBytes(before)), frame(CH_CHANGE_TURN, {BLACK})});
    EXPECT_FALSE(resultBanner->shown());
    EXPECT_EQ(moveList->lineText(1), "2. g4");
    GameRecord game;
    std::string error;
    ASSERT_TRUE(readPgnFile(recordPath(), game, error)) << error;
    EXPECT_EQ(game.moves.size(), 3u);
    EXPECT_EQ(game.result, "*");
    EXPECT_FALSE(gameIsOver());

    // In a networked game nothing is taken back.
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    press("u");
    EXPECT_EQ(countOfType(sent(0), CH_TAKEBACK), 0);
}

// The computer player's level steps with L and with the "-" and "+" of the
// level row, which takes clicks only while the options panel is shown.
TEST_F(GameFlow, TheLevelIsChosenByKeyAndInTheOptionsPanel) {
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    computerLevel = DEFAULT_LEVEL;
    connectGameButtons();
    EXPECT_STREQ(levelChooser->name->text, "classic");
    press("L");
    EXPECT_STREQ(computerLevel.name, "1");
    EXPECT_EQ(levelChooser->name->text, levelLabel(levels[1])) << "the level with its rating";
    clickButton(levelChooser->higher, levelChooser);
    EXPECT_STREQ(computerLevel.name, "1") << "the panel is hidden";
    press("`");
    clickButton(levelChooser->higher, levelChooser);
    clickButton(levelChooser->higher, levelChooser);
    EXPECT_STREQ(computerLevel.name, "3");
    for (int i = 0; i < 4; ++i) clickButton(levelChooser->lower, levelChooser);
    EXPECT_STREQ(computerLevel.name, "8") << "below classic comes 8";
    EXPECT_EQ(levelChooser->name->text, levelLabel(levels[8]));
    press("L`");
    EXPECT_STREQ(computerLevel.name, "classic");
}

// The computer on both sides sends each move through the client of the side
// on turn, and stops once the game is over.
TEST_F(GameFlow, ComputerPlaysBothSidesUntilTheGameEnds) {
    playLocal();
    serverSends(0, newGame("white", "Player 2"));
    serverSends(1, newGame("black", "Player 1"));
    press("B");
    ASSERT_EQ(computerBoth, 1);
    auto pastThePause = [] {
        clients[0].animating = 0;
        clients[0].animStart.tv_sec -= 5;
    };
    // One tick starts the search on its worker thread; a later one sends its move.
    auto thinkAndMove = [] {
        computerPlayerTick();
        waitForComputerPlayer();
        computerPlayerTick();
    };
    ::testing::internal::CaptureStdout();
    pastThePause();
    thinkAndMove();
    ::testing::internal::GetCapturedStdout();
    auto whiteSent = sent(0);
    ASSERT_EQ(countOfType(whiteSent, CH_MOVE), 1);
    EXPECT_EQ(countOfType(sent(1), CH_MOVE), 0);
    Bytes move;
    for (const Frame& f : whiteSent)
        if (f.type == CH_MOVE) move = f.payload;

    serverSends(0, moveThenTurn(move, BLACK));
    ::testing::internal::CaptureStdout();
    computerPlayerTick();  // the move is still being shown: no search yet
    EXPECT_FALSE(computerPlayerThinking());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOfType(sent(1), CH_MOVE), 0);
    pastThePause();
    ::testing::internal::CaptureStdout();
    thinkAndMove();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOfType(sent(1), CH_MOVE), 1) << "black's move goes out through black's client";
    EXPECT_EQ(countOfType(sent(0), CH_MOVE), 0);

    // Ended by a rule, with moves still on the board: the computer stays still.
    serverSends(0, {frame(CH_CHANGE_TURN, {WHITE}), frame(CH_GAME_OVER, {CH_DRAW}),
                    frame(CH_RESULT, {OUTCOME_DRAWN, ENDING_REPETITION})});
    pastThePause();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i) thinkAndMove();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOfType(sent(0), CH_MOVE), 0);
    EXPECT_STREQ(resultBanner->headline->text, "Draw by threefold repetition");
}

// The key's move is for the board as it stands when the move goes out: if the
// opponent's move comes in while it is being found, it is found again on the
// new board; once the game is over, it is dropped.
TEST_F(GameFlow, TheKeysMoveIsFoundAgainWhenTheOpponentsMoveComesFirst) {
    playNetworked();
    serverSends(0, newGame("black", "Eve"));
    computerLevel = levels[1];  // quick, and any legal answer will do
    press("a");
    ASSERT_TRUE(computerPlayerThinking());
    serverSends(0, moveThenTurn(F3, BLACK));
    ::testing::internal::CaptureStdout();
    computerPlayerTick();  // the board changed: the search starts again
    waitForComputerPlayer();
    computerPlayerTick();
    ::testing::internal::GetCapturedStdout();
    Bytes move;
    for (const Frame& f : sent(0))
        if (f.type == CH_MOVE) move = f.payload;
    ASSERT_EQ(move.size(), 4u) << "one move went out";
    Board now;
    initBoard(now);
    movePiece(now, F3[0], F3[1], F3[2], F3[3]);
    EXPECT_EQ(now[move[0] * 8 + move[1]].team, BLACK);
    EXPECT_TRUE(isLegalMove(now, move[0], move[1], move[2], move[3]));

    press("a");
    serverSends(0, {frame(CH_BOARD_CHANGED, E5), frame(CH_GAME_OVER, {CH_WITHDRAW}),
                    frame(CH_RESULT, {OUTCOME_BLACK_WON, ENDING_RESIGNATION})});
    ::testing::internal::CaptureStdout();
    computerPlayerTick();
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(computerPlayerThinking()) << "the game is over";
    computerLevel = DEFAULT_LEVEL;
}

// A computer player at the beginner's level resigns a hopeless game, then
// sends its move: our server ends the game and refuses the move, a server that
// knows no resignations plays it.
TEST_F(GameFlow, TheBeginnersLevelResignsAHopelessGameBeforeItsMove) {
    playNetworked();
    serverSends(0, newGame("black", "Eve"));
    Board lost;
    std::memset(lost, 0, sizeof lost);
    lost[4] = ChessPiece{KING, BLACK, 0};
    lost[6 * 8] = ChessPiece{QUEEN, WHITE, 0};
    lost[7 * 8] = ChessPiece{ROOK, WHITE, 0};
    lost[7 * 8 + 4] = ChessPiece{KING, WHITE, 0};
    serverSends(0, {frame(CH_BOARD, boardBytes(lost)), frame(CH_CHANGE_TURN, {BLACK})});
    computerLevel = levels[1];
    ai = 1;
    ::testing::internal::CaptureStdout();
    computerPlayerTick();
    waitForComputerPlayer();
    computerPlayerTick();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("the computer resigns"), std::string::npos);
    std::vector<int> types;
    for (const Frame& f : sent(0))
        if (f.type == CH_RESIGN || f.type == CH_MOVE) types.push_back(f.type);
    EXPECT_EQ(types, (std::vector<int>{CH_RESIGN, CH_MOVE}));
    ai = 0;
    computerLevel = DEFAULT_LEVEL;
}

// The last move's squares are tinted amber and a king in check red, in the
// frame the display callback draws.
TEST_F(GameFlow, FrameMarksTheLastMoveAndTheKingInCheck) {
    playNetworked();
    serverSends(0, newGame("white", "Eve"));
    display();
    const auto plain = shownFrame;
    serverSends(0, moveThenTurn(F3, BLACK));
    serverSends(0, moveThenTurn(E5, WHITE));
    serverSends(0, moveThenTurn(G4, BLACK));
    serverSends(0, moveThenTurn(QH4, WHITE));
    clients[0].animating = 0;
    const FrameView view = gatherFrame();
    EXPECT_EQ(view.marks.lastMove, 1);
    EXPECT_EQ(view.marks.toRow, 4);
    EXPECT_EQ(view.marks.toCol, 7);
    EXPECT_EQ(view.marks.checkRow, 7);
    EXPECT_EQ(view.marks.checkCol, 4);
    display();
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/display_marks.png", SIZE, SIZE, shownFrame);

    auto at = [&](const std::vector<unsigned char>& img, float row, float col) {
        double wx, wy;
        project(col * 0.25f - 1, 0, row * 0.25f - 1, wx, wy);
        return pixel(img, int(wx), int(wy));
    };
    // d8, where the queen was, tinted toward amber, against d6 of the same colour.
    const unsigned char* d6 = at(shownFrame, 2.5f, 3.5f);
    const unsigned char* d8 = at(shownFrame, 0.5f, 3.5f);
    EXPECT_GT(d8[0] - d8[2], d6[0] - d6[2] + 40) << "no amber on d8";
    // e1, beside the king: red, in tint and outline.
    const unsigned char* king = at(shownFrame, 7.1f, 4.1f);
    EXPECT_GT(king[0], king[1] + 60) << int(king[0]) << "," << int(king[1]) << "," << int(king[2]);
    const unsigned char* edge = at(shownFrame, 7.5f, 5.0f);
    EXPECT_GT(edge[0], 200);
    EXPECT_LT(edge[1], 90);
    // A square and a piece the move did not touch keep their colours: the
    // tints leave the pieces' material alone.
    for (float col : {0.5f, 1.5f}) {
        for (float row : {5.5f, 6.5f}) {
            const unsigned char* now = at(shownFrame, row, col);
            const unsigned char* before = at(plain, row, col);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(now[k], before[k], 6) << row << "," << col;
        }
    }
}

// A standard game's board with white's king and rook free to castle on the
// king's wing: f1 and g1 are empty.
Bytes castlingBoard(bool castled) {
    Board b;
    initBoard(b);
    if (castled) {
        b[7 * 8 + 6] = b[7 * 8 + 4];
        b[7 * 8 + 5] = b[7 * 8 + 7];
        b[7 * 8 + 4].kind = b[7 * 8 + 7].kind = EMPTY;
    } else {
        b[7 * 8 + 5].kind = b[7 * 8 + 6].kind = EMPTY;
    }
    return boardBytes(b);
}

// Client 0's move as if it had begun `ago` seconds before now.
void startedAgo(double ago) {
    timeval start = getTimeStamp();
    const long usec = long(ago * 1e6);
    start.tv_sec -= usec / 1000000;
    start.tv_usec -= usec % 1000000;
    if (start.tv_usec < 0) {
        start.tv_usec += 1000000;
        start.tv_sec -= 1;
    }
    clients[0].animStart = start;
}

// A window that joined a timed game records the control its server sent
// with the opening clocks, and the clocks after each move.
TEST_F(GameFlow, AJoinedTimedGamesRecordHasItsTimeControl) {
    playNetworked();
    Bytes opening(CLOCK_START_PAYLOAD_SIZE), after(CLOCK_PAYLOAD_SIZE);
    encodeClock({180000, 180000, WHITE}, opening.data());
    encodeClockControl(180000, 2000, opening.data() + CLOCK_PAYLOAD_SIZE);
    std::vector<Bytes> start = newGame("white", "Eve");
    start.push_back(frame(CH_CLOCK, opening));
    serverSends(0, start);
    encodeClock({176000, 180000, BLACK}, after.data());
    serverSends(0, {frame(CH_BOARD_CHANGED, {6, 4, 4, 4}), frame(CH_CHANGE_TURN, {0}), frame(CH_CLOCK, after)});
    serverSends(0, moveThenTurn(E5, WHITE));
    GameRecord game;
    std::string error;
    ASSERT_TRUE(readPgnFile(recordPath(), game, error)) << error;
    const std::vector<std::pair<std::string, std::string>> control = {{"TimeControl", "180+2"}};
    EXPECT_EQ(game.otherTags, control);
    ASSERT_EQ(game.clocks.size(), 2u);
    EXPECT_EQ(game.clocks[0], 176000);
}

// An en passant capture as the window shows it: the taken pawn stays on its
// own square while the capture is animated, as any taken piece does, then goes.
TEST_F(GameFlow, EnPassantTakesThePawnWithTheCaptureAnimation) {
    playNetworked();
    Board b;
    initBoard(b);
    b[3 * 8 + 4] = b[6 * 8 + 4];  // white's pawn on e5
    b[6 * 8 + 4].kind = EMPTY;
    b[3 * 8 + 3] = b[1 * 8 + 3];  // black's pawn on d5, just come from d7
    b[1 * 8 + 3].kind = EMPTY;
    std::vector<Bytes> start = newGame("white", "Eve");
    start.insert(start.begin() + 1, frame(CH_RULES, {1}));
    start.push_back(frame(CH_BOARD, boardBytes(b)));
    serverSends(0, start);
    serverSends(0, moveThenTurn({3, 4, 2, 3}, BLACK));
    startedAgo(1.0);  // half-way through the two seconds of a capture
    const MoveInFlight move = advanceMoveAnimation();
    ASSERT_EQ(move.active, 1);
    EXPECT_EQ(move.captured.kind, PAWN);
    EXPECT_EQ(move.captured.team, BLACK);
    EXPECT_EQ((std::vector<int>{move.capturedRow, move.capturedCol}), (std::vector<int>{3, 3}));
    EXPECT_EQ(board[3 * 8 + 3].kind, EMPTY) << "the pawn is drawn from the move, not the board";
    EXPECT_NEAR(lpos1.y, 0.5f, 0.05f) << "a capture swings light 1 down";
    EXPECT_STREQ(vm->text, "you got Eve's pawn");
    startedAgo(2.5);
    EXPECT_EQ(advanceMoveAnimation().active, 0);
    EXPECT_EQ(lpos1.y, 1.0f);
}

// O-O as the window shows it: half-way through, the king is over f1 and the
// rook over g1; at the end the king stands on g1 and the rook on f1. Squares
// of one colour are compared, so a piece looks the same wherever it stands.
TEST_F(GameFlow, CastlingMovesTheKingAndTheRookInTheDrawnFrame) {
    playNetworked();
    std::vector<Bytes> start = newGame("white", "Eve");
    start.insert(start.begin() + 1, frame(CH_RULES, {1}));
    start.push_back(frame(CH_BOARD, castlingBoard(false)));
    serverSends(0, start);
    display();
    const auto before = shownFrame;
    serverSends(0, {frame(CH_BOARD_CHANGED, {7, 4, 7, 6}), frame(CH_BOARD, castlingBoard(true)),
                    frame(CH_CHANGE_TURN, {0})});
    ASSERT_EQ(clients[0].animating, 1);
    startedAgo(0.0625);  // half of the king's two squares at 1/16 s each
    display();
    const auto halfway = shownFrame;
    clients[0].animating = 0;
    display();
    const auto after = shownFrame;
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/castling_before.png", SIZE, SIZE, before);
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/castling_halfway.png", SIZE, SIZE, halfway);
    pngtest::writeRgbaBottomUp(TEST_OUT_DIR "/castling_after.png", SIZE, SIZE, after);

    // White's pieces are light grey, the squares green or wood-coloured and the
    // last move's tint amber: a square holds a white piece when many pixels
    // over it are grey.
    auto greyPixels = [&](const std::vector<unsigned char>& img, int col) {
        double x0, y0, x1, y1;
        project(col * 0.25f - 1, 0, 7 * 0.25f - 1, x0, y0);
        project((col + 1) * 0.25f - 1, 0, 8 * 0.25f - 1, x1, y1);
        int n = 0;
        for (int y = int(std::min(y0, y1)) + 1; y < int(std::max(y0, y1)); ++y)
            for (int x = int(std::min(x0, x1)) + 1; x < int(std::max(x0, x1)); ++x) {
                const unsigned char* p = pixel(img, x, y);
                const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
                n += high > 70 && high - low < 24;
            }
        return n;
    };
    constexpr int E = 4, F = 5, G = 6, H = 7;
    constexpr int EMPTY_AT_MOST = 4, PIECE_AT_LEAST = 15;
    struct Case {
        const char* when;
        const std::vector<unsigned char>& img;
        std::vector<int> occupied, empty;
    } cases[] = {
        {"before", before, {E, H}, {F, G}},
        {"half-way", halfway, {F, G}, {E, H}},
        {"after", after, {F, G}, {E, H}},
    };
    for (const Case& c : cases) {
        for (int col : c.occupied) EXPECT_GE(greyPixels(c.img, col), PIECE_AT_LEAST) << c.when << " column " << col;
        for (int col : c.empty) EXPECT_LE(greyPixels(c.img, col), EMPTY_AT_MOST) << c.when << " column " << col;
    }
    // Half-way the king is over f1 and the rook over g1; at the end each is on
    // the other's square, so the two frames differ there.
    int moved = 0;
    for (int col : {F, G}) moved += std::abs(greyPixels(halfway, col) - greyPixels(after, col));
    EXPECT_GT(moved, 0) << "the pieces did not move between the two frames";
}

}  // namespace
