// The pages in a real browser: headless Chromium, driven over its DevTools
// protocol (a WebSocket, through Boost.Beast), shows the live list, follows a
// game as moves are made over the game port, lists the archived game, whose
// PGN reads back in another program's reader, and fits a phone's screen. The
// screenshots it takes (web-*.png in the working folder) are those of docs/.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <boost/beast/core/detail/base64.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "record/pgn.h"
#include "tests/web/web_fixture.h"
#include "web/game_json.h"

namespace {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

constexpr const char* CHROMIUM = "/usr/bin/chromium";

class Browser {
public:
    Browser() {
        char folder[] = "/tmp/web_browser_XXXXXX";
        if (!mkdtemp(folder)) return;
        profile_ = folder;
        // Everything the child needs is made before the fork: the test's threads
        // may hold the allocator's lock at that moment.
        const std::string userData = "--user-data-dir=" + profile_;
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(devNull, STDERR_FILENO);
            execl(CHROMIUM, CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--hide-scrollbars", "--remote-debugging-port=0", userData.c_str(), "about:blank",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(devNull);
    }

    ~Browser() {
        ws_.reset();
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!profile_.empty()) fs::remove_all(profile_, ignored);
    }

    // Connects to the browser's page; false after 30 s.
    bool attach() {
        int port = 0;
        for (int k = 0; k < 300 && port == 0; ++k) {
            std::ifstream active(profile_ + "/DevToolsActivePort");
            if (!(active >> port)) port = 0;
            if (port == 0) usleep(100000);
        }
        if (port == 0) return false;
        std::string socketPath;
        for (int k = 0; k < 50 && socketPath.empty(); ++k) {
            std::istringstream list(request(port, "/json/list").body);
            try {
                pt::ptree targets;
                pt::read_json(list, targets);
                for (const auto& t : targets)
                    if (t.second.get<std::string>("type", "") == "page") {
                        const std::string url = t.second.get<std::string>("webSocketDebuggerUrl", "");
                        socketPath = url.substr(url.find('/', std::string("ws://").size()));
                    }
            } catch (const pt::ptree_error&) {
            }
            if (socketPath.empty()) usleep(100000);
        }
        if (socketPath.empty()) return false;
        ws_ = std::make_unique<Follower>(port, socketPath);
        return ws_->connected();
    }

    // Calls a DevTools method; its "result", or an empty tree.
    pt::ptree call(const std::string& method, const std::string& params = "{}") {
        const int id = ++lastId_;
        if (!ws_->send("{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params + "}"))
            return {};
        for (int k = 0; k < 1000; ++k) {
            const std::string m = ws_->next(15.0);
            if (m.empty()) return {};
            std::istringstream in(m);
            pt::ptree reply;
            try {
                pt::read_json(in, reply);
            } catch (const pt::ptree_error&) {
                continue;
            }
            if (reply.get<int>("id", 0) == id) return reply.get_child("result", {});
        }
        return {};
    }

    // The value of a JavaScript expression, as text ("" when it throws).
    std::string eval(const std::string& expression) {
        const pt::ptree r = call("Runtime.evaluate", "{\"expression\":" + jsonString("Promise.resolve(" + expression + ").then(String)") +
                                                         ",\"returnByValue\":true,\"awaitPromise\":true}");
        return r.get<std::string>("result.value", "");
    }

    // Waits until the expression's text holds `text`; false (and the last text) after 10 s.
    bool waitFor(const std::string& expression, const std::string& text, std::string* last = nullptr) {
        std::string value;
        for (int k = 0; k < 100; ++k) {
            value = eval(expression);
            if (value.find(text) != std::string::npos) return true;
            usleep(100000);
        }
        if (last) *last = value;
        return false;
    }

    void open(const std::string& url) {
        call("Page.navigate", "{\"url\":" + jsonString(url) + "}");
        waitFor("document.readyState", "complete");
    }

    void viewport(int width, int height, bool mobile) {
        call("Emulation.setDeviceMetricsOverride", "{\"width\":" + std::to_string(width) +
                                                       ",\"height\":" + std::to_string(height) +
                                                       ",\"deviceScaleFactor\":1,\"mobile\":" +
                                                       (mobile ? "true" : "false") + "}");
    }

    void key(const std::string& name, int code) {
        for (const char* type : {"keyDown", "keyUp"})
            call("Input.dispatchKeyEvent", std::string("{\"type\":\"") + type + "\",\"key\":\"" + name + "\",\"code\":\"" +
                                               name + "\",\"windowsVirtualKeyCode\":" + std::to_string(code) + "}");
    }

    bool screenshot(const std::string& path) {
        const std::string data = call("Page.captureScreenshot", "{\"format\":\"png\"}").get<std::string>("data", "");
        if (data.empty()) return false;
        std::string png(beast::detail::base64::decoded_size(data.size()), '\0');
        png.resize(beast::detail::base64::decode(&png[0], data.data(), data.size()).first);
        std::ofstream(path, std::ios::binary) << png;
        return true;
    }

private:
    std::string profile_;
    pid_t pid_ = -1;
    std::unique_ptr<Follower> ws_;
    int lastId_ = 0;
};

const char* const PLACEMENT = "document.getElementById('board').dataset.placement";

TEST(WebPagesInChromium, FollowAGameLiveThenFindItInTheArchive) {
    if (access(CHROMIUM, X_OK) != 0) GTEST_SKIP() << "no " << CHROMIUM << " (scripts/deps.sh installs it)";
    RunningWebSite site;
    PublicGame pg = site.startGame("Ann <b>Bold</b>", "Bob");
    const int white = pg.g.white;
    const std::string whiteName = white == 0 ? "Ann <b>Bold</b>" : "Bob";
    ASSERT_TRUE(pg.g.whitePeer().send(frame(CH_MOVE, move(6, 4, 4, 4))));
    expectApplied(pg.g, white, move(6, 4, 4, 4), BLACK);
    ASSERT_TRUE(pg.g.blackPeer().send(frame(CH_MOVE, move(1, 4, 3, 4))));
    expectApplied(pg.g, 1 - white, move(1, 4, 3, 4), WHITE);

    Browser browser;
    ASSERT_TRUE(browser.attach()) << "Chromium did not start";
    browser.viewport(1000, 700, false);
    const std::string base = "http://127.0.0.1:" + std::to_string(site.webPort());
    std::string last;

    // The live list: the running game, names as text, never as markup.
    browser.open(base + "/");
    EXPECT_TRUE(browser.waitFor("document.querySelector('#live tr[data-game=\"1\"]').textContent", "e7e5", &last))
        << last;
    EXPECT_NE(browser.eval("document.querySelector('#live').textContent").find("Ann <b>Bold</b>"), std::string::npos);
    EXPECT_EQ(browser.eval("document.querySelectorAll('#live b').length"), "0");
    EXPECT_TRUE(browser.screenshot("web-live.png"));

    // The game page follows the game: a move over the game port shows without reload.
    browser.open(base + "/game/1");
    EXPECT_TRUE(browser.waitFor(PLACEMENT, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR", &last)) << last;
    browser.eval("window.sameLoad = 'yes'");
    ASSERT_TRUE(pg.g.whitePeer().send(frame(CH_MOVE, move(7, 6, 5, 5))));
    EXPECT_TRUE(browser.waitFor(PLACEMENT, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R", &last)) << last;
    EXPECT_EQ(browser.eval("window.sameLoad"), "yes");
    EXPECT_NE(browser.eval("document.getElementById('moves').textContent").find("Nf3"), std::string::npos);
    EXPECT_TRUE(browser.waitFor("document.getElementById('black-timer').textContent", ":"));
    EXPECT_TRUE(browser.screenshot("web-game.png"));

    // Black leaves: the page shows the result, and the archive has the game.
    ASSERT_TRUE(pg.g.blackPeer().send(frame(CH_QUIT)));
    EXPECT_TRUE(browser.waitFor("document.getElementById('status').textContent", "abandoned", &last)) << last;
    browser.open(base + "/archive?player=bob");
    EXPECT_TRUE(browser.waitFor("document.querySelector('#archive tbody').textContent", whiteName, &last)) << last;
    EXPECT_TRUE(browser.screenshot("web-archive.png"));

    // Its PGN, as the page's link downloads it, reads back elsewhere.
    const std::string pgn = browser.eval("fetch(document.querySelector('#archive a[href$=\".pgn\"]').href)"
                                         ".then(r => r.text())");
    ASSERT_NE(pgn.find("2. Nf3"), std::string::npos) << pgn;
    const std::string file = testing::TempDir() + "web_browser_game.pgn";
    std::ofstream(file) << pgn;
    if (std::system("command -v pgn-extract >/dev/null 2>&1") == 0) {
        const std::string out = file + ".uci";
        ASSERT_EQ(std::system(("pgn-extract -s -Wuci -o " + out + " " + file).c_str()), 0);
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("e2e4 e7e5 g1f3"), std::string::npos) << text;
        std::remove(out.c_str());
    } else {
        GameRecord record;
        std::string error;
        EXPECT_TRUE(readPgnFile(file, record, error)) << error;
        EXPECT_EQ(record.moves.size(), 3u);
    }
    std::remove(file.c_str());

    // On a phone: the archived game as a replay, stepped back with the arrow key.
    browser.viewport(390, 844, true);
    browser.open(base + "/archive/1");
    EXPECT_TRUE(browser.waitFor(PLACEMENT, "5N2", &last)) << last;
    browser.key("ArrowLeft", 37);
    EXPECT_TRUE(browser.waitFor(PLACEMENT, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR", &last)) << last;
    EXPECT_EQ(browser.eval("document.documentElement.scrollWidth <= 390"), "true");
    EXPECT_TRUE(browser.screenshot("web-phone.png"));
}

}  // namespace
