// The web server's design: one io_context, run by one thread, owns every
// socket and all of the site's state (the LiveGames copy, the followers, the
// archive connection), so nothing here needs a lock. The game loop's
// snapshots arrive through asio::post.
//
// An HTTP connection reads one request at a time within requestSeconds and
// within REQUEST_HEADER_LIMIT / REQUEST_BODY_LIMIT bytes; a request for /live
// or /live/N that asks for a WebSocket becomes a follower. A follower is sent
// the whole state it follows (the list, or one game) at once and after every
// change; while a write is under way only the latest state waits, so a slow
// browser costs one pending message, never a queue. The list, which changes
// with every move of every game, is sent at most every LIST_INTERVAL.
#include "web/web_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "math/timestamp.h"
#include "web/archive_reader.h"
#include "web/live_games.h"
#include "web/request_target.h"
#include "web/site_files.h"
#include "web/site_routes.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// A request line and headers fit easily in 8 KiB; GET needs no body.
constexpr size_t REQUEST_HEADER_LIMIT = 8 * 1024;
constexpr size_t REQUEST_BODY_LIMIT = 1024;
// Followers send nothing that matters: a little is allowed for pings.
constexpr size_t FOLLOWER_MESSAGE_LIMIT = 1024;
constexpr auto LIST_INTERVAL = std::chrono::milliseconds(250);
// Limits the writing of one HTTP response; followers have the WebSocket stream's own timeouts
// instead.
constexpr auto WRITE_SECONDS = std::chrono::seconds(10);

using Message = std::shared_ptr<const std::string>;

}  // namespace

// Once start has launched the thread, handlers on io do the work on this state, and publish
// reaches it through a post. Handlers waiting in io own sessions and followers, whose destructors
// use the counters and sets declared further down. Members are destroyed in reverse order, so
// those would go before io: stop therefore resets io itself while they still exist.
struct WebServer::Impl {
    WebOptions options;
    std::unique_ptr<asio::io_context> io = std::make_unique<asio::io_context>();
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> listTimer;
    std::thread thread;
    SiteFiles files;
    LiveGames live;
    std::unique_ptr<ArchiveReader> archive;
    // Counts living Slots, which includes connections that are just being refused.
    int connections = 0;
    std::map<std::string, int> perAddress;

    class Follower;
    // Plain pointers that own nothing. A follower takes itself out when it closes, or in its
    // destructor at the latest, so no entry outlives its object.
    std::set<Follower*> listFollowers;
    std::map<int, std::set<Follower*>> gameFollowers;
    // Set by onGame and cleared by each sendList, so many changes between two ticks cost one list.
    bool listChanged = false;

    void accept();
    void onGame(const LiveGamePtr& game);
    void sendList();
    Message gameMessage(int number) const;
    Message listMessage() const;
};

namespace {

// One connection's place in the limits, given back when the connection ends.
class Slot {
public:
    // Counts the connection at once, before the limits are compared. The Slot is shared, so a
    // session that becomes a follower passes its place on without being counted twice.
    Slot(WebServer::Impl& server, std::string address) : server_(server), address_(std::move(address)) {
        ++server_.connections;
        ++server_.perAddress[address_];
    }
    ~Slot() {
        --server_.connections;
        auto it = server_.perAddress.find(address_);
        // Dropping an address at zero keeps the map to those with a connection now, rather than
        // every address ever seen.
        if (it != server_.perAddress.end() && --it->second <= 0) server_.perAddress.erase(it);
    }
    // A copy would give back the same place twice.
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    WebServer::Impl& server_;
    std::string address_;
};

// Called from respond, so refusals and errors carry these headers as well as pages. The policy
// lets pages load scripts and open connections only from this site, so a script or style from
// elsewhere, or one written inline, would not run.
void addSafetyHeaders(http::response<http::string_body>& res) {
    res.set(http::field::server, "chess-server");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("X-Frame-Options", "DENY");
    res.set("Referrer-Policy", "no-referrer");
    res.set("Content-Security-Policy",
            "default-src 'self'; img-src 'self' data:; connect-src 'self'; frame-ancestors 'none'");
    res.set(http::field::cache_control, "no-store");
}

}  // namespace

// Kept alive by its own pending operations: each handler holds a shared pointer, and when the last
// is gone the destructor unsubscribes and the Slot is released. It must therefore be made with
// make_shared, as start already calls shared_from_this.
class WebServer::Impl::Follower : public std::enable_shared_from_this<Follower> {
public:
    Follower(Impl& server, tcp::socket socket, std::shared_ptr<Slot> slot, int game)
        : server_(server), ws_(std::move(socket)), slot_(std::move(slot)), game_(game) {}

    ~Follower() { unsubscribe(); }

    void start(http::request<http::string_body> req) {
        // Sets the handshake and idle timeouts, which are needed because the HTTP session switches
        // its own deadline off before handing over the socket.
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(FOLLOWER_MESSAGE_LIMIT);
        ws_.text(true);
        // The HTTP session has already read the upgrade request from the socket, so it is passed
        // in instead of being read again.
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->accepted(ec); });
    }

    void send(const Message& m) {
        if (closed_) return;
        // The stream allows one write at a time. If A is being written when B and then C arrive, C
        // replaces B in pending_ and follows A; B is never sent, which loses nothing because each
        // message is a whole state.
        if (writing_) {
            pending_ = m;  // a newer state replaces one not yet sent
            return;
        }
        writing_ = true;
        // The buffer only points at the text, so current_ must hold the string until written runs.
        current_ = m;
        ws_.async_write(asio::buffer(*current_), [self = shared_from_this()](beast::error_code ec, size_t) {
            self->written(ec);
        });
    }

    void close() {
        // A failed read and a failed write can both lead here; the flag makes the second call do
        // nothing and stops later sends.
        if (closed_) return;
        closed_ = true;
        unsubscribe();
        beast::error_code ignored;
        // Closing the socket makes a pending read or write finish with an error, and its handler
        // then lets go of the follower.
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

private:
    void accepted(beast::error_code ec) {
        // Nothing is subscribed yet, so returning is enough: the handler held the last reference,
        // and the follower ends with it.
        if (ec) return;
        // Both steps run in one handler, so no change can fall between subscribing and the first
        // state. A game that vanished during the handshake is answered with the "missing" message.
        subscribe();
        send(game_ > 0 ? server_.gameMessage(game_) : server_.listMessage());
        read();
    }

    void read() {
        // A read must always be waiting although the content is dropped: the stream handles pings
        // and close frames during reads, and a browser that has gone shows up as an error here.
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->close();
            self->buffer_.clear();  // the site is read-only: what a browser says is dropped
            self->read();
        });
    }

    void written(beast::error_code ec) {
        // Has to be cleared before send is called below, or send would put the message back in
        // pending_ with no write under way to fetch it.
        writing_ = false;
        current_.reset();
        if (ec) return close();
        if (pending_) {
            Message next = std::move(pending_);
            pending_.reset();
            send(next);
        }
    }

    void subscribe() {
        if (game_ > 0)
            server_.gameFollowers[game_].insert(this);
        else
            server_.listFollowers.insert(this);
        subscribed_ = true;
    }

    void unsubscribe() {
        // Runs from close and again from the destructor; the flag limits the removal to one, and
        // to followers that finished their handshake.
        if (!subscribed_) return;
        subscribed_ = false;
        if (game_ == 0) {
            server_.listFollowers.erase(this);
            return;
        }
        auto it = server_.gameFollowers.find(game_);
        if (it == server_.gameFollowers.end()) return;
        it->second.erase(this);
        // Empty sets are removed, so onGame builds a game's JSON only when somebody follows it.
        if (it->second.empty()) server_.gameFollowers.erase(it);
    }

    Impl& server_;
    websocket::stream<beast::tcp_stream> ws_;
    std::shared_ptr<Slot> slot_;
    const int game_;  // 0: the list
    beast::flat_buffer buffer_;
    Message current_, pending_;
    bool writing_ = false, closed_ = false, subscribed_ = false;
};

namespace {

// One HTTP connection: requests answered in order until the browser closes,
// a limit is passed or the connection turns into a follower.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(WebServer::Impl& server, tcp::socket socket, std::shared_ptr<Slot> slot)
        : server_(server), stream_(std::move(socket)), slot_(std::move(slot)) {}

    void start() { read(); }

    // Refuses the connection with 503 and closes it.
    void refuse(const std::string& why) {
        // 11 stands for HTTP/1.1. No request has been read at this point, so there is no version
        // to copy.
        http::response<http::string_body> res{http::status::service_unavailable, 11};
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.body() = why + "\n";
        respond(std::move(res), false);
    }

private:
    void read() {
        // A parser handles a single message, so each request gets a new one. buffer_ is kept,
        // because it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(REQUEST_HEADER_LIMIT);
        parser_->body_limit(REQUEST_BODY_LIMIT);
        // One deadline for the whole request, including the idle wait for it on a kept connection:
        // 2.5 seconds gives 2500 ms.
        stream_.expires_after(std::chrono::milliseconds(long(server_.options.requestSeconds * 1000)));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->received(ec); });
    }

    void received(beast::error_code ec) {
        // The limits have their own statuses. A browser that left or ran out of time is closed
        // without an answer, and whatever error remains is treated as a malformed request.
        if (ec == http::error::header_limit) return fail(http::status::request_header_fields_too_large);
        if (ec == http::error::body_limit) return fail(http::status::payload_too_large);
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::connection_reset ||
            ec == asio::error::eof || ec == asio::error::operation_aborted)
            return closeSocket();
        if (ec) return fail(http::status::bad_request);
        http::request<http::string_body> req = parser_->release();
        if (websocket::is_upgrade(req)) return upgrade(std::move(req));
        answer(req);
    }

    void answer(const http::request<http::string_body>& req) {
        // Holds references into the server and lives for this call only; the answer from route
        // owns its text.
        const SiteState site{server_.files, server_.live, server_.archive.get(), nowSeconds()};
        const SiteResponse r = route(std::string(req.method_string()), std::string(req.target()), site);
        http::response<http::string_body> res{http::status(r.status), req.version()};
        res.set(http::field::content_type, r.contentType);
        if (!r.download.empty()) res.set(http::field::content_disposition, "attachment; filename=\"" + r.download + "\"");
        res.body() = r.body;
        // An error answer ends the connection even if the browser asked to keep it.
        const bool keepAlive = req.keep_alive() && r.status < 400;
        const bool head = req.method() == http::verb::head;
        res.keep_alive(keepAlive);
        // Sets Content-Length from the body, so it has to come before the body is cleared for
        // HEAD.
        res.prepare_payload();
        if (head) res.body().clear();  // the length stays that of the body a GET would get
        respond(std::move(res), keepAlive);
    }

    // /live follows the list, /live/N game N.
    void upgrade(http::request<http::string_body> req) {
        RequestTarget t;
        int game = -1;
        if (parseTarget(std::string(req.target()), t)) {
            // "/live" gives 0, the list; "/live/7" gives 7. "/live/0", "/live/x" and other paths
            // leave or make it -1 and are refused.
            if (t.path == "/live") game = 0;
            if (t.path.compare(0, 6, "/live/") == 0) game = int(positiveNumber(t.path.substr(6), 2147483647));
        }
        // Checked before the handshake, so an unknown game is an ordinary 404 and not a WebSocket
        // that closes.
        if (game < 0 || (game > 0 && !server_.live.find(game))) return fail(http::status::not_found);
        // Lifts the deadline set in read, which belongs to one HTTP request and not to a
        // long-lived follower.
        stream_.expires_never();
        // The follower takes the socket and a share of the Slot; this session starts nothing more
        // and ends when its handler returns.
        auto follower = std::make_shared<WebServer::Impl::Follower>(server_, stream_.release_socket(), slot_, game);
        follower->start(std::move(req));
    }

    void fail(http::status status) {
        http::response<http::string_body> res{status, 11};
        res.set(http::field::content_type, "text/plain; charset=utf-8");
        res.body() = std::string(http::obsolete_reason(status)) + "\n";
        respond(std::move(res), false);
    }

    void respond(http::response<http::string_body> res, bool keepAlive) {
        addSafetyHeaders(res);
        if (!keepAlive) res.keep_alive(false);
        // Answers from refuse and fail get their length here. A HEAD answer already has one and an
        // empty body, so preparing it again would change the length to 0.
        if (res.find(http::field::content_length) == res.end()) res.prepare_payload();
        // The write reads from the message until it completes, so the session holds it until the
        // handler resets it.
        response_ = std::make_shared<http::response<http::string_body>>(std::move(res));
        stream_.expires_after(WRITE_SECONDS);
        http::async_write(stream_, *response_, [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
            self->response_.reset();
            if (ec || !keepAlive) return self->closeSocket();
            // The next request is read only after this answer is written, which keeps answers in
            // the order of the requests.
            self->read();
        });
    }

    void closeSocket() {
        beast::error_code ignored;
        // Ends the sending side first, so the browser sees a normal end of the stream. Errors are
        // ignored because the other side may already be gone.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    WebServer::Impl& server_;
    beast::tcp_stream stream_;
    std::shared_ptr<Slot> slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
};

}  // namespace

void WebServer::Impl::accept() {
    acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
        // The acceptor was closed, so the chain of accepts ends here. After other errors the code
        // below waits for the next connection.
        if (ec == asio::error::operation_aborted) return;
        if (!ec) {
            beast::error_code addressError;
            const auto peer = socket.remote_endpoint(addressError);
            // Peers whose address cannot be read share the entry "?" and its limit.
            const std::string address = addressError ? "?" : peer.address().to_string();
            auto slot = std::make_shared<Slot>(*this, address);
            auto session = std::make_shared<HttpSession>(*this, std::move(socket), slot);
            // The Slot above has already counted this connection, hence > and not >=: with a limit
            // of 100 the 100th is served and the 101st refused.
            if (connections > options.maxConnections)
                session->refuse("too many connections");
            else if (perAddress[address] > options.maxPerAddress)
                session->refuse("too many connections from " + address);
            else
                session->start();
        }
        accept();
    });
}

Message WebServer::Impl::gameMessage(int number) const {
    const LiveGamePtr g = live.find(number);
    // Reached when a game was cleared while still running; its followers are told so and stay
    // connected.
    if (!g) return std::make_shared<const std::string>("{\"type\":\"missing\"}");
    return std::make_shared<const std::string>("{\"type\":\"game\",\"game\":" +
                                               gameJson(LiveGames::factsOf(*g, nowSeconds())) + "}");
}

Message WebServer::Impl::listMessage() const {
    return std::make_shared<const std::string>("{\"type\":\"list\",\"list\":" + live.listJson(nowSeconds()) + "}");
}

void WebServer::Impl::onGame(const LiveGamePtr& game) {
    // A snapshot that changes nothing on the pages sends nothing. Otherwise the game's followers
    // hear at once, while the list is only marked for the next tick.
    if (!live.update(game)) return;
    listChanged = true;
    auto it = gameFollowers.find(game->number);
    if (it == gameFollowers.end()) return;
    // Built once and shared by all the followers, so the replay behind the JSON is not repeated
    // for each browser.
    const Message m = gameMessage(game->number);
    // A copy: a follower whose write fails leaves the set while we walk it.
    const std::set<Follower*> followers = it->second;
    for (Follower* f : followers) f->send(m);
}

void WebServer::Impl::sendList() {
    // With nobody following, the mark is still cleared below: a new follower gets the full list
    // when it is accepted.
    if (listChanged && !listFollowers.empty()) {
        const Message m = listMessage();
        const std::set<Follower*> followers = listFollowers;
        for (Follower* f : followers) f->send(m);
    }
    listChanged = false;
    listTimer->expires_after(LIST_INTERVAL);
    // Each tick sets the next one; a cancelled timer reports an error and ends the chain.
    listTimer->async_wait([this](beast::error_code ec) {
        if (!ec) sendList();
    });
}

WebServer::WebServer() : impl_(std::make_unique<Impl>()) {}

WebServer::~WebServer() { stop(); }

bool WebServer::start(const WebOptions& options, std::string& error) {
    Impl& s = *impl_;
    s.options = options;
    const std::string folder = options.siteFolder.empty() ? findSiteFolder() : options.siteFolder;
    if (folder.empty()) {
        error = "the web site's pages are not installed next to the program";
        return false;
    }
    // Files, archive and port are all settled before the thread starts, so a failure comes back to
    // the caller as a message, and later calls to stop and publish do nothing.
    if (!s.files.load(folder, error)) return false;
    if (!options.database.empty()) {
        s.archive = std::make_unique<ArchiveReader>();
        if (!s.archive->open(options.database, error)) return false;
    }
    beast::error_code ec;
    const auto address = asio::ip::make_address(options.bind, ec);
    if (ec) {
        error = "--http-bind " + options.bind + ": not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    s.acceptor = std::make_unique<tcp::acceptor>(*s.io);
    s.acceptor->open(endpoint.protocol(), ec);
    // Lets a restarted server take its port again while old connections are still winding down.
    // Each step runs only if the one before succeeded, so ec keeps the first error.
    if (!ec) s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot serve the web site on " + options.bind + " port " + std::to_string(options.port) + ": " +
                ec.message();
        // Without an acceptor, port() reports 0 after a failed start.
        s.acceptor.reset();
        return false;
    }
    // Both calls run on the caller's thread, but no handler can run before the thread below
    // exists. They also give io pending work; with none, run() would return at once.
    s.accept();
    s.listTimer = std::make_unique<asio::steady_timer>(*s.io);
    s.sendList();
    s.thread = std::thread([&s] { s.io->run(); });
    return true;
}

void WebServer::stop() {
    Impl& s = *impl_;
    // Covers a server that never started and a second call, such as the destructor's after an
    // explicit stop.
    if (!s.thread.joinable()) return;
    // Makes run() return without waiting for open connections. After the join no other thread uses
    // the state, so it can be taken apart here.
    s.io->stop();
    s.thread.join();
    // Sessions still held by pending handlers end here, while the state they
    // give their places back to is alive.
    s.listTimer.reset();
    s.acceptor.reset();
    s.io.reset();
}

int WebServer::port() const {
    // Asks the socket and not the options, so a port of 0, which lets the system choose one, is
    // reported as the real number.
    return impl_->acceptor ? impl_->acceptor->local_endpoint().port() : 0;
}

void WebServer::publish(LiveGamePtr game) {
    Impl& s = *impl_;
    // Snapshots given before start or after stop are dropped.
    if (!s.thread.joinable()) return;
    // The handler owns a share of the snapshot, so it stays alive until the web thread has dealt
    // with it; the caller does not wait for that.
    asio::post(*s.io, [&s, game = std::move(game)] { s.onGame(game); });
}
