/*
 * Packs the application's requests into byte payloads and sends them through one gate,
 * sendIfJoined.
 */
#include "app/outgoing.h"

#include <cstring>

#include "app/session.h"
#include "net/protocol.h"
#include "net/socket.h"

namespace {

void sendIfJoined(ChessClient& client, int type, const void* data, int len) {
    // The test is on client 0 even when client 1 sends, while the socket is the sender's own.
    if (clients[0].joined) sendMessage(client.sock, type, data, len);
}

}  // namespace

void sendValidMovesRequest(ChessClient& client, int row, int col) {
    const signed char square[2] = {static_cast<signed char>(row), static_cast<signed char>(col)};
    sendIfJoined(client, CH_VALID_MOVES, square, 2);
}

void sendMove(ChessClient& client, int fromRow, int fromCol, int toRow, int toCol) {
    // The byte order is from row, from column, to row, to column: a move from (6, 4) to (4, 4) is
    // sent as 6, 4, 4, 4.
    const signed char move[4] = {static_cast<signed char>(fromRow), static_cast<signed char>(fromCol),
                                 static_cast<signed char>(toRow), static_cast<signed char>(toCol)};
    sendIfJoined(client, CH_MOVE, move, 4);
}

void sendText(ChessClient& client, const char* text, int len) { sendIfJoined(client, CH_TEXT, text, len); }

void sendPing(ChessClient& client, double now) {
    unsigned char payload[TIMING_PAYLOAD_SIZE];
    encodeDouble(now, payload);
    sendIfJoined(client, CH_PING, payload, TIMING_PAYLOAD_SIZE);
}
