/*
 * Runs a game server and the web site in the test's own process, linked by a publisher and sharing
 * one temporary archive database, so that a game played over the game port can be watched through
 * the site. The site starts first, then the game server on its own thread; shutdown goes the other
 * way. The clients block: each starts an asynchronous operation under a time limit and runs a
 * private io_context until it ends. Network failures come back as status 0, false or an empty
 * string for the test to check.
 */
#pragma once
// A public server with its web site, both on free loopback ports and run by
// threads of the test, and an HTTP client for the site (Boost.Beast).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <string>
#include <thread>

#include "server/archive.h"
#include "server/live_publisher.h"
#include "server/public_server.h"
#include "tests/server/public_fixture.h"
#include "web/web_server.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

class RunningWebSite {
public:
    ServerOptions options;
    WebOptions web;

    // `configure` sets the web options (the site folder is the build's) and
    // `configureServer` the game server's before the start.
    explicit RunningWebSite(const std::function<void(WebOptions&)>& configure = {},
                            const std::function<void(ServerOptions&)>& configureServer = {}) {
        // Set before the callback, which can therefore read or replace the port; join() connects
        // to whatever stands here afterwards.
        options.port = freePort();
        if (configureServer) configureServer(options);
        // The process number separates test programs, the counter separates several sites within
        // one.
        database_ = testing::TempDir() + "web_test_" + std::to_string(getpid()) + "_" + std::to_string(counter()++) + ".db";
        std::remove(database_.c_str());
        std::string error;
        EXPECT_TRUE(archive_.open(database_, error)) << error;
        web.siteFolder = CHESS_SITE_FOLDER;
        web.database = database_;
        if (configure) configure(web);
        // The site is started before the game server gets a publisher that refers to it.
        EXPECT_TRUE(site_.start(web, error)) << error;
        server_ = std::make_unique<PublicServer>(options, &archive_);
        // Attached before the thread starts, so that run() has its publisher from the first game
        // on.
        server_->publishTo(&publisher_);
        thread_ = std::thread([this] { server_->run(stop_); });
    }

    ~RunningWebSite() {
        // The game server's thread must end before the site stops, because until then it may still
        // publish to it.
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        site_.stop();
        // "-wal" and "-shm" are the files SQLite keeps beside a database in write-ahead mode. The
        // archive member is destroyed only after this body.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((database_ + suffix).c_str());
    }

    int webPort() const { return site_.port(); }

    Peer join(const std::string& name) {
        Peer p(connectTo(options.port));
        EXPECT_TRUE(p.send(joinRequest(name, true)));
        return p;
    }

    // Two players seated in game `number` (games are numbered from 1).
    PublicGame startGame(const std::string& first, const std::string& second) {
        PublicGame pg;
        pg.g.seat[0] = join(first);
        // The first player should hear nothing while there is no opponent.
        EXPECT_TRUE(pg.g.seat[0].quiet(0.05));
        pg.g.seat[1] = join(second);
        for (int i = 0; i < 2; ++i) {
            pg.reply[i] = readOpening(pg.g.seat[i], &pg.token[i]);
            // Colour does not follow from the order of joining: the opening reply tells it.
            // pg.g.white is a seat index, so Black sits at 1 - white.
            if (pg.reply[i].rfind("white", 0) == 0) pg.g.white = i;
        }
        return pg;
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }

    // Members are destroyed in reverse order, so the server goes before the publisher and archive
    // it points to, and the publisher before the site it refers to.
    std::string database_;
    Archive archive_;
    WebServer site_;
    LivePublisher publisher_{site_};
    std::unique_ptr<PublicServer> server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Reply {
    int status = 0;  // 0: no answer (closed, timed out)
    std::string body;
    // This and the disposition are empty when the answer lacks the header.
    std::string contentType;
    std::string disposition;
};

// Runs the io_context until the async operation started on it has finished;
// the stream's expiry ends a peer that never answers.
inline beast::error_code finish(boost::asio::io_context& io, const beast::error_code& result) {
    // run() leaves the context stopped once it is out of work; without a restart the next run()
    // would return at once. The result is a reference because the handler fills it in during
    // run().
    io.restart();
    io.run();
    return result;
}

// One request on a fresh connection, within `seconds`.
inline Reply request(int port, const std::string& target, http::verb method = http::verb::get,
                     const std::string& extraHeader = "", double seconds = 3.0) {
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    // Set once and not renewed, so connecting, sending and reading share the same time.
    stream.expires_after(std::chrono::milliseconds(long(seconds * 1000)));
    beast::error_code ec;
    stream.async_connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                         [&](beast::error_code e) { ec = e; });
    if (finish(io, ec)) return {};
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    // extraHeader is only the value; the header's name is fixed.
    if (!extraHeader.empty()) req.set("X-Filler", extraHeader);
    http::async_write(stream, req, [&](beast::error_code e, size_t) { ec = e; });
    if (finish(io, ec)) return {};
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raised above Beast's default limit, which would fail a large body.
    parser.body_limit(64 * 1024 * 1024);
    http::async_read(stream, buffer, parser, [&](beast::error_code e, size_t) { ec = e; });
    if (finish(io, ec)) return {};
    const auto& res = parser.get();
    return {int(res.result_int()), res.body(), std::string(res[http::field::content_type]),
            std::string(res[http::field::content_disposition])};
}

// A WebSocket client: a follower of /live or /live/N, or the browser's DevTools.
class Follower {
public:
    Follower(int port, const std::string& path) : ws_(io_) {
        ws_.read_message_max(64 * 1024 * 1024);
        // One limit of 3 s covers both the connection and the handshake.
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(3));
        beast::get_lowest_layer(ws_).async_connect(
            tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
            [this](beast::error_code e) { ec_ = e; });
        // The handshake is skipped and ec_ keeps the error, which connected() then reports.
        if (finish(io_, ec_)) return;
        ws_.async_handshake("127.0.0.1:" + std::to_string(port), path, [this](beast::error_code e) { ec_ = e; });
        finish(io_, ec_);
    }
    // Reflects the latest operation, so it also turns false after a failed send() or a next() that
    // timed out.
    bool connected() const { return !ec_; }

    bool send(const std::string& text) {
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(3));
        // The buffer only refers to the text, which stays alive because finish() returns after the
        // write has ended.
        ws_.async_write(boost::asio::buffer(text), [this](beast::error_code e, size_t) { ec_ = e; });
        return !finish(io_, ec_);
    }

    // The next message, or empty after `seconds`.
    std::string next(double seconds = 3.0) {
        // When this runs out the stream closes its socket, so a follower that timed out cannot be
        // used again.
        beast::get_lowest_layer(ws_).expires_after(std::chrono::milliseconds(long(seconds * 1000)));
        beast::flat_buffer buffer;
        ws_.async_read(buffer, [this](beast::error_code e, size_t) { ec_ = e; });
        // An empty message looks the same as a failure here; connected() tells them apart.
        return finish(io_, ec_) ? "" : beast::buffers_to_string(buffer.data());
    }

private:
    // Declared before the stream, which is built on it and must be destroyed first.
    boost::asio::io_context io_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::error_code ec_;
};
