// A frame reader keeps a game frame's payload in place and a larger one in a
// buffer of that frame's own; frames of both sizes arriving together in one
// read-ahead must each come out whole, in order, with nothing of one frame in
// the next.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/framereader.h"
#include "tests/net/loopback.h"

namespace {

struct Sent {
    int type;
    Bytes payload;
    int keep;  // what the owner keeps of it
};

// Reads every frame in `frames`, written to the socket in one piece.
void readBack(const std::vector<Sent>& frames) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    Bytes all;
    for (const Sent& s : frames) {
        const Bytes f = frame(s.type, s.payload);
        all.insert(all.end(), f.begin(), f.end());
    }
    ASSERT_EQ(write(ends[1], all.data(), all.size()), ssize_t(all.size()));
    FrameReader r;
    r.readAhead();
    for (size_t k = 0; k < frames.size(); ++k) {
        const Sent& s = frames[k];
        FrameReader::Status status = r.pump(ends[0]);
        ASSERT_EQ(status, FrameReader::HEADER_READY) << "frame " << k;
        EXPECT_EQ(r.type(), s.type);
        r.keep(s.keep);
        for (int tries = 0; tries < 10 && status != FrameReader::FRAME_READY; ++tries) status = r.pump(ends[0]);
        ASSERT_EQ(status, FrameReader::FRAME_READY) << "frame " << k;
        ASSERT_EQ(r.kept(), s.keep) << "frame " << k;
        EXPECT_EQ(Bytes(r.payload(), r.payload() + r.kept()), Bytes(s.payload.begin(), s.payload.begin() + s.keep))
            << "frame " << k;
        r.reset();
    }
    close(ends[0]);
    close(ends[1]);
}

TEST(FrameReader, SmallAndLargePayloadsTogetherComeOutWhole) {
    const Bytes move = {6, 4, 4, 4};
    const Bytes token(SESSION_TOKEN_BYTES, 0xab);
    const Bytes line = bytesOf(std::string(MAX_TEXT_LENGTH, 'x'));
    const Bytes name = bytesOf("a player with a name longer than sixteen bytes");
    readBack({{CH_MOVE, move, 4}, {CH_TEXT, line, MAX_TEXT_LENGTH}, {CH_MOVE, {1, 2, 3, 4}, 4}});
    readBack({{CH_JOIN, name, int(name.size())}, {CH_RESUME, token, SESSION_TOKEN_BYTES}, {CH_TEXT, line, 10}});
    // Kept less than sent: the rest is read and thrown away, also past a large payload.
    readBack({{CH_TEXT, line, 0}, {CH_MOVE, move, 2}, {CH_TEXT, line, 17}, {CH_MOVE, move, 4}});
}

}  // namespace
