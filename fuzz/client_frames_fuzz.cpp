// Frames as a player's client receives them from the server: the whole input
// is the server's side of the stream, which then ends.
#include <csignal>
#include <cstring>

#include "fuzz/fuzz_socket.h"
#include "net/chessclient.h"

namespace {

// The callbacks read what they are given, so a bad value shows up here.
unsigned sink = 0;
void connected(ChessClient* c) { sink += unsigned(std::strlen(c->opponentName)); }
void captured(ChessClient*, ChessPiece a, ChessPiece b) { sink += unsigned(a.kind + b.kind + a.team + b.team); }
void text(ChessClient*, char* t) { sink += unsigned(std::strlen(t)); }
void over(ChessClient*, CH_GAME_OVER_REASON r) { sink += unsigned(r); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size > FUZZ_LINK_MAX_INPUT) return 0;
    static const bool once = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)once;
    static ChessPiece board[64];
    std::memset(board, 0, sizeof board);
    ChessClient client(&board, "fuzz", connected, captured, text, over);
    client.sock.close();  // an unconnected descriptor; the link takes its place
    FuzzLink link;
    link.feed(data, size);
    client.awaitingJoin = 1;
    client.sock.fd = link.near;
    // Every call reads at least one frame or finds the stream closed.
    for (int pass = 0; pass < 100000 && client.sock.fd >= 0; ++pass) client.recvMessage(0);
    client.sock.close();
    return 0;
}
