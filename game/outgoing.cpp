/*
 * Encodes each kind of message into its payload and passes it to sendIfJoined, the one place that
 * decides whether it goes out. Apart from the valid-moves request, a message that did not go out
 * is dropped without a word to the caller.
 */
#include "game/outgoing.h"

#include <cstring>

#include "game/session.h"
#include "net/protocol.h"
#include "net/socket.h"

namespace {

// True when the frame went out whole.
bool sendIfJoined(ChessClient& client, int type, const void* data, int len) {
    // While client 0 has not joined, && keeps the socket untouched. A partial send counts as
    // failure, since the result must equal header plus payload.
    return clients[0].joined && sendMessage(client.sock, type, data, len) == FRAME_HEADER_SIZE + len;
}

}  // namespace

void sendValidMovesRequest(ChessClient& client, int row, int col) {
    unsigned char square[SQUARE_PAYLOAD_SIZE];
    encodeSquare({row, col}, square);
    // The client is told to expect an answer only when the request really left.
    if (sendIfJoined(client, CH_VALID_MOVES, square, SQUARE_PAYLOAD_SIZE)) client.expectValidMoves({row, col});
}

void sendMove(ChessClient& client, int fromRow, int fromCol, int toRow, int toCol, int promotion) {
    unsigned char move[PROMOTION_MOVE_PAYLOAD_SIZE];
    encodeMove({{fromRow, fromCol}, {toRow, toCol}}, move);
    // Written even when it is 0; the length passed below decides whether this byte is sent.
    move[MOVE_PAYLOAD_SIZE] = static_cast<unsigned char>(promotion);
    sendIfJoined(client, CH_MOVE, move, promotion ? PROMOTION_MOVE_PAYLOAD_SIZE : MOVE_PAYLOAD_SIZE);
}

void sendText(ChessClient& client, const char* text, int len) { sendIfJoined(client, CH_TEXT, text, len); }

void sendPing(ChessClient& client, double now) {
    unsigned char payload[TIMING_PAYLOAD_SIZE];
    encodeDouble(now, payload);
    sendIfJoined(client, CH_PING, payload, TIMING_PAYLOAD_SIZE);
}

void sendResign(ChessClient& client) { sendIfJoined(client, CH_RESIGN, nullptr, 0); }

void sendDrawOffer(ChessClient& client) { sendIfJoined(client, CH_DRAW_OFFER, nullptr, 0); }

void sendRematch(ChessClient& client) { sendIfJoined(client, CH_REMATCH, nullptr, 0); }

void sendTakeBack(ChessClient& client) { sendIfJoined(client, CH_TAKEBACK, nullptr, 0); }

void sendQuit(ChessClient& client) { sendIfJoined(client, CH_QUIT, nullptr, 0); }

// The length leaves out the closing null.
void sendJoin(ChessClient& client) { sendIfJoined(client, CH_JOIN, client.name, int(std::strlen(client.name))); }
