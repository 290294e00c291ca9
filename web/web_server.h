#pragma once
// The web site of the public server: pages, JSON and WebSocket followers on a
// port of its own, served by Boost.Beast on a thread of its own. The game
// loop only ever hands it snapshots (LiveFeed::publish), which it takes over
// to its own thread; the archive it reads through a connection of its own.
#include <memory>
#include <string>

#include "web/live_game.h"

struct WebOptions {
    std::string bind = "127.0.0.1";
    int port = 0;                  // 0: any free port (see WebServer::port)
    std::string siteFolder;        // empty: findSiteFolder()
    std::string database;          // the archive, or empty
    int maxPerAddress = 16;        // connections at once from one address
    int maxConnections = 4096;     // in all
    double requestSeconds = 10.0;  // for a request to arrive whole
};

class WebServer : public LiveFeed {
public:
    WebServer();
    ~WebServer() override;
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Loads the site, opens the archive, binds and starts the thread; false
    // with a message when any of them fails.
    bool start(const WebOptions& options, std::string& error);
    // Closes every connection and joins the thread.
    void stop();
    // The port bound.
    int port() const;

    void publish(LiveGamePtr game) override;

    struct Impl;  // the Beast side, in web_server.cpp

private:
    std::unique_ptr<Impl> impl_;
};
