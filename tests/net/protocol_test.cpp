/*
 * Checks the socket calls and the payload encoders against byte sequences written out by hand, so
 * an encoder and decoder that share a mistake cannot agree their way past. The socket tests build
 * a Pair, drive its Socket end through the functions under test and look at the raw bytes on its
 * Peer end. The encoder tests need no connection and mostly go both ways, value to bytes and back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "chess/rules.h"
#include "net/socket.h"
#include "tests/net/loopback.h"

namespace {

// A Socket connected to a test peer over loopback.
struct Pair {
    // Declared first because it listens from its constructor on: the body of Pair() needs its
    // port.
    Listener listener;
    Socket sock;
    Peer peer;
    Pair() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(listener.port));
        // One thread can do both ends: the kernel completes the connection into the listen queue,
        // so connect returns before acceptOne is called.
        EXPECT_EQ(connect(sock.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        peer = Peer(listener.acceptOne());
    }
    ~Pair() { sock.close(); }
};

Bytes readAll(const Peer& peer, size_t n) {
    Bytes b(n);
    EXPECT_TRUE(peer.readExact(b.data(), n));
    return b;
}

TEST(SendMessage, WritesHeaderInNetworkOrderThenPayload) {
    struct Case {
        int type;
        Bytes payload;
        Bytes expected;
    };
    // Header integers are big-endian but a double is little-endian: 60.0 is 0x404E000000000000, so
    // its payload ends in 4E 40 right after a header that ends in 8.
    const Case cases[] = {
        {CH_TEXT, {}, {0, 0, 0, 8, 0, 0, 0, 0}},
        {CH_VALID_MOVES, {6, 4}, {0, 0, 0, 2, 0, 0, 0, 2, 6, 4}},
        {CH_TIME_REMAINING, doubleBytes(60.0), {0, 0, 0, 6, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x4E, 0x40}},
        {0x01020304, {0xFF}, {1, 2, 3, 4, 0, 0, 0, 1, 0xFF}},
    };
    Pair pair;
    for (const Case& c : cases) {
        const int n = sendMessage(pair.sock, c.type, c.payload.data(), int(c.payload.size()));
        EXPECT_EQ(n, 8 + int(c.payload.size()));
        EXPECT_EQ(readAll(pair.peer, c.expected.size()), c.expected) << "type " << c.type;
    }
}

TEST(SendMessage, WritesPayloadsLargerThanAnyReceiveBuffer) {
    Pair pair;
    Bytes big(3000);
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats, and most lost
    // or shifted pieces change the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    EXPECT_EQ(sendMessage(pair.sock, CH_TEXT, big.data(), int(big.size())), 3008);
    const Frame f = pair.peer.read();
    EXPECT_EQ(f.type, CH_TEXT);
    EXPECT_EQ(f.payload, big);
}

TEST(SendBoard, InitialPositionIsExactly200Bytes) {
    Pair pair;
    Board board;
    initBoard(board);
    sendBoard(board, pair.sock);
    // 8 header bytes and 64 squares of 3 bytes, 192 or 0xC0 in the length field. Square 56, the
    // first of row 7, therefore starts at byte 8 + 168 = 176.
    const Bytes b = readAll(pair.peer, 200);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 14), (Bytes{0, 0, 0, 4, 0, 0, 0, 0xC0, 0, 1, 0, 0, 2, 0}));
    const size_t sq56 = 8 + 3 * 56;
    EXPECT_EQ(Bytes(b.begin() + long(sq56), b.begin() + long(sq56) + 3), (Bytes{1, 1, 1}));
    EXPECT_TRUE(pair.peer.quiet(0.05));
}

TEST(RecvMessage, ReadsTheHeaderOnly) {
    Pair pair;
    // The header announces 8 bytes but only 2 follow, so a recvMessage that waited for the payload
    // would not return 8 here. The 2 bytes must still be there for recvAll.
    ASSERT_TRUE(pair.peer.send(frameWithLength(CH_PING, 8, {1, 2})));
    int type = 0, len = 0;
    EXPECT_EQ(recvMessage(pair.sock, type, len), 8);
    EXPECT_EQ(type, CH_PING);
    EXPECT_EQ(len, 8);
    uint8_t rest[2];
    EXPECT_EQ(recvAll(pair.sock, rest, 2), 2);
    EXPECT_EQ(rest[1], 2);
}

TEST(RecvMessage, ReportsAPeerThatClosesInsideTheHeader) {
    Pair pair;
    ASSERT_TRUE(pair.peer.send({0, 0, 0, 8, 0, 0}));
    pair.peer.hangUp();
    int type = 0, len = 0;
    EXPECT_EQ(recvMessage(pair.sock, type, len), 0);
}

TEST(Socket, CloseReleasesTheDescriptor) {
    Socket s;
    const int fd = s.fd;
    ASSERT_GE(fd, 0);
    s.close();
    EXPECT_EQ(s.fd, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    s.close();  // closing twice is harmless
    EXPECT_EQ(s.fd, -1);
}

TEST(Socket, WritingToAClosedPeerFailsWithoutKillingTheProcess) {
    Pair pair;
    pair.peer.hangUp();
    char payload[512] = {};
    int last = 0;
    // The first writes after the peer has closed can still succeed, since the kernel just queues
    // them. Only once the reset has come back do they fail, so the loop repeats and only the last
    // result counts.
    for (int i = 0; i < 200; ++i) last = sendMessage(pair.sock, CH_TEXT, payload, sizeof payload);
    EXPECT_LT(last, 8 + int(sizeof payload));
}

TEST(HeaderIntegers, AreSigned32BitBigEndian) {
    struct Case {
        int32_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {192, {0, 0, 0, 0xC0}},
        {0x01020304, {1, 2, 3, 4}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {INT32_MIN, {0x80, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes out(4);
        encodeInt32(c.value, out.data());
        EXPECT_EQ(out, c.bytes) << c.value;
        EXPECT_EQ(decodeInt32(c.bytes.data()), c.value) << c.value;
    }
}

TEST(MovePayload, IsFromRowFromColToRowToCol) {
    Bytes out(MOVE_PAYLOAD_SIZE);
    encodeMove({{6, 4}, {4, 4}}, out.data());
    EXPECT_EQ(out, (Bytes{6, 4, 4, 4}));
    const WireMove m = decodeMove(Bytes{1, 2, 3, 7}.data());
    EXPECT_EQ((std::vector<int>{m.from.row, m.from.col, m.to.row, m.to.col}), (std::vector<int>{1, 2, 3, 7}));
}

// Read as signed, a byte never wraps onto the board, whoever receives it.
TEST(SquareBytes, OnlyZeroToSevenAreOnTheBoard) {
    struct Case {
        Bytes bytes;
        int row, col;
        bool on;
    };
    const Case cases[] = {
        {{0, 7}, 0, 7, true}, {{7, 0}, 7, 0, true}, {{8, 0}, 8, 0, false},
        {{0, 0xFF}, 0, -1, false}, {{0x80, 3}, -128, 3, false}, {{0x7F, 3}, 127, 3, false},
    };
    for (const Case& c : cases) {
        const WireSquare sq = decodeSquare(c.bytes.data());
        EXPECT_EQ(sq.row, c.row);
        EXPECT_EQ(sq.col, c.col);
        EXPECT_EQ(onBoard(sq), c.on) << c.row << "," << c.col;
        // Squares off the board must survive too: 0xFF decodes to -1 and has to encode to 0xFF
        // again.
        Bytes back(SQUARE_PAYLOAD_SIZE);
        encodeSquare(sq, back.data());
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(TimingPayload, IsALittleEndianDouble) {
    const Bytes b = doubleBytes(0.9);
    EXPECT_EQ(b, (Bytes{0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xEC, 0x3F}));
    EXPECT_EQ(decodeDouble(b.data()), 0.9);
}

TEST(GameOverReasons, HaveTheirDisplayNames) {
    EXPECT_STREQ(gameOverReasonNames[CH_CHECKMATE], "CheckMate");
    EXPECT_STREQ(gameOverReasonNames[CH_STALEMATE], "StaleMate");
    EXPECT_STREQ(gameOverReasonNames[CH_DRAW], "Draw");
    EXPECT_STREQ(gameOverReasonNames[CH_WITHDRAW], "WithDraw");
}

}  // namespace
