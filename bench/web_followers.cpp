/*
 * Opens websocket clients that follow live games and measures how long a move takes to reach them.
 * One thread runs the io_context, and so every session handler. A message with more moves than the
 * last is matched to its mover, whose send time in the shared MoveTimes gives the delay. Call
 * start, then stop, then print: joining the thread is what lets print read the plain fields.
 */
#include "bench/web_followers.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// The player index of `"white":"p12"`, or -1.
int playerAfter(const std::string& m, const char* key) {
    const size_t at = m.find(key);
    // The key includes the `p`, so atoi begins at the digits and stops at the closing quote.
    return at == std::string::npos ? -1 : std::atoi(m.c_str() + at + std::strlen(key));
}

// The number of UCI moves in `"moves":["e2e4",...]`.
int moveCount(const std::string& m) {
    const size_t start = m.find("\"moves\":[");
    if (start == std::string::npos) return -1;
    const size_t end = m.find(']', start);
    int quotes = 0;
    // Counting starts past the 9 characters of the key; `"e2e4","e7e5"` has four quotes and gives
    // 2, an empty list 0.
    for (size_t i = start + 9; i < end; ++i) quotes += m[i] == '"';
    return quotes / 2;
}

}  // namespace

struct WebFollowers::Impl {
    const MoveTimes& sentAt;
    asio::io_context io;
    std::thread thread;
    std::atomic<int> connected{0}, failed{0};
    long messages = 0;
    std::vector<double> delays;  // seconds, only touched by the io thread

    explicit Impl(const MoveTimes& s) : sentAt(s) {}

    struct Session : std::enable_shared_from_this<Session> {
        Impl& owner;
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer buffer;
        std::string path;
        bool first = true;  // the state at connection time, not a move
        int moves = -1;     // in the last message: only a message with a new move is timed
        Session(Impl& o, std::string p) : owner(o), ws(o.io), path(std::move(p)) {}

        void start(const tcp::endpoint& to) {
            // Each pending handler holds `self`, which keeps the session alive; when an error ends
            // the chain, the session is released.
            beast::get_lowest_layer(ws).async_connect(to, [self = shared_from_this()](beast::error_code ec) {
                if (ec) return void(++self->owner.failed);
                self->ws.async_handshake("127.0.0.1", self->path, [self](beast::error_code ec2) {
                    if (ec2) return void(++self->owner.failed);
                    ++self->owner.connected;
                    self->read();
                });
            });
        }
        void read() {
            ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
                if (ec) return;
                const std::string m = beast::buffers_to_string(self->buffer.data());
                const int moves = moveCount(m);
                // The first message only sets the baseline. A repeated or lower count is not timed
                // but still becomes the new baseline.
                if (!self->first && moves > self->moves) self->owner.received(m, moves);
                self->moves = moves;
                ++self->owner.messages;
                self->first = false;
                // async_read appends to the buffer, so the old message must go first.
                self->buffer.clear();
                self->read();
            });
        }
    };

    void received(const std::string& m, int moves) {
        // White makes the odd moves: after 3 moves the last mover is white, after 4 black.
        const int mover = playerAfter(m, moves % 2 == 1 ? "\"white\":\"p" : "\"black\":\"p");
        if (mover < 0 || size_t(mover) >= sentAt.size()) return;
        const double sent = sentAt[size_t(mover)].load();
        const double delay = steadySeconds(std::chrono::steady_clock::now()) - sent;
        if (sent > 0 && delay >= 0 && delay < 10) delays.push_back(delay);
    }
};

WebFollowers::WebFollowers(const MoveTimes& moveSentAt) : impl_(std::make_unique<Impl>(moveSentAt)) {}

WebFollowers::~WebFollowers() { stop(); }

void WebFollowers::start(int port, int count, int games) {
    const tcp::endpoint to(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    // Sessions are queued before the thread starts, since run returns at once when it has no work.
    // `games` must not be zero.
    for (int k = 0; k < count; ++k)
        std::make_shared<Impl::Session>(*impl_, "/live/" + std::to_string(1 + k % games))->start(to);
    impl_->thread = std::thread([this] { impl_->io.run(); });
    // Waits at most about 10 seconds for each follower to connect or fail.
    for (int k = 0; k < 1000 && impl_->connected + impl_->failed < count; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void WebFollowers::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->io.stop();
    impl_->thread.join();
}

void WebFollowers::print() {
    std::vector<double>& d = impl_->delays;
    std::sort(d.begin(), d.end());
    auto at = [&](double q) { return d.empty() ? 0.0 : 1e3 * d[size_t(q * double(d.size() - 1))]; };
    std::printf("           web followers %d connected, %d failed, %ld messages; move to follower median %.2f ms  "
                "p99 %.2f ms  max %.2f ms\n",
                impl_->connected.load(), impl_->failed.load(), impl_->messages, at(0.5), at(0.99), at(1.0));
}
