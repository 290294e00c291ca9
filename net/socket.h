#pragma once
// A connected TCP descriptor and the three calls that write and read frames.
// Socket is a plain value: copies share the descriptor, and only close() ends it.
#include "chess/board.h"

struct Socket {
    int fd;  // -1 when closed or never connected

    // A new IPv4 TCP descriptor, not yet connected.
    Socket();
    // Takes over a connection returned by accept.
    explicit Socket(int connected);

    // Shuts the connection down both ways and releases the descriptor.
    void close();
};

// Options every connection gets: low-water marks of 1 byte, no send
// coalescing (frames are small and answered at once), and bounded blocking
// reads and writes so that a silent peer cannot hold a caller for ever.
void configureConnection(int fd);

// Writes one frame; returns the bytes written (8 + len when all went out).
int sendMessage(Socket& sock, int type, const void* data, int len);

// Reads one frame header; returns 8, or 0 when the peer closed or failed.
int recvMessage(Socket& sock, int& type, int& len);

// Writes one CH_BOARD frame of the 64 squares (team, kind, index each).
void sendBoard(ChessPiece (&board)[64], Socket& sock);

// The 192 payload bytes of a CH_BOARD frame.
void encodeBoard(const ChessPiece (&board)[64], unsigned char out[192]);

// Reads exactly len bytes unless the peer closes, fails or times out;
// returns the count read.
int recvAll(Socket& sock, void* data, int len);

// Waits until fd is readable (data, end of stream or error) or `seconds`
// have passed; true when readable.
bool waitReadable(int fd, double seconds);
