// Frames as a game server receives them from its two seated players. The
// first input byte says how many of the following bytes go to seat 0; the
// rest go to seat 1. Each seat's stream ends after its bytes, so every run
// ends with a lost connection at the latest.
#include <csignal>

#include "fuzz/fuzz_socket.h"
#include "net/chessserver.h"

namespace {

ChessServer& server() {
    static ChessServer* s = [] {
        auto* created = new ChessServer;
        // The seats start out as unconnected descriptors; only ours are used.
        for (Socket& sock : created->sockets) sock.close();
        created->allowTakeBack = true;  // so that its requests reach the board too
        created->timeControl = {3000, 1000};  // and the clocks are kept
        std::signal(SIGPIPE, SIG_IGN);
        return created;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1 || size > FUZZ_LINK_MAX_INPUT) return 0;
    const size_t split = data[0] * (size - 1) / 255;
    ChessServer& s = server();
    FuzzLink links[NUM_SEATS];
    links[0].feed(data + 1, split);
    links[1].feed(data + 1 + split, size - 1 - split);
    s.teams[0] = WHITE;
    s.teams[1] = BLACK;
    s.turn = BLACK;
    s.numClients = NUM_SEATS;
    s.names[0] = "white";
    s.names[1] = "black";
    for (int i = 0; i < NUM_SEATS; ++i) s.sockets[i].fd = links[i].near;
    s.acceptDone();
    for (Socket& sock : s.sockets) sock.close();
    return 0;
}
