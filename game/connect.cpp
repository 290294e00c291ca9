/*
 * Connects a client to a game server over IPv4 and sends the first message, either to join or to
 * watch. Both entry points go through openConnection, which looks the host up, connects with a
 * time limit and records why it failed. The last server tried and the last problem are kept here
 * for the whole program, not per client. A client's join flags change only after a connection
 * succeeds.
 */
#include "game/connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Holds the latest failure until a connection succeeds, which empties it.
std::string problem;
std::string serverHost;
int serverPort = 0;

bool fail(const std::string& why) {
    problem = why;
    std::printf("%s\n", why.c_str());
    return false;
}

// The IPv4 address of host, a dotted address or a name.
bool lookUp(const char* host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first address found is used. It is copied out before freeaddrinfo releases the list
    // it lives in.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// connect() bounded by CONNECT_TIMEOUT_SECONDS: an address that never answers
// would otherwise hold the window for minutes. 0 or the errno of the failure.
int connectWithin(int fd, const sockaddr_in& addr) {
    // In non-blocking mode connect returns at once with EINPROGRESS and poll does the waiting. The
    // saved flags are put back on success and failure alike, so later sends and reads find the
    // socket in its former mode.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            // poll counts in milliseconds: a limit of 3 seconds would become 3000. A ready socket
            // only means the attempt is over, so SO_ERROR is read to tell success (0) from a
            // refusal or other failure.
            const int ready = poll(&p, 1, int(CONNECT_TIMEOUT_SECONDS * 1000));
            socklen_t len = sizeof error;
            if (ready <= 0)
                error = ETIMEDOUT;
            else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                error = errno;
        }
    }
    fcntl(fd, F_SETFL, flags);
    return error;
}

std::string reasonOf(int error, const std::string& where) {
    switch (error) {
        case ECONNREFUSED: return "Connection refused by " + where + " (no game server there?)";
        case ETIMEDOUT: return "No answer from " + where + " (timed out)";
        case EHOSTUNREACH:
        case ENETUNREACH: return "Cannot reach " + where + " (no route)";
        default: return "Cannot connect to " + where + ": " + std::strerror(error);
    }
}

}  // namespace

bool openConnection(ChessClient& client, const char* host, int port) {
    // Stored before the lookup, so lastServer also reports a server that could not be found or
    // reached.
    serverHost = host;
    serverPort = port;
    in_addr resolved{};
    if (!lookUp(host, resolved)) {
        std::printf("could not look up host %s\n", host);
        return fail(std::string("Unknown host ") + host);
    }
    char resolvedText[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &resolved, resolvedText, sizeof resolvedText);
    std::printf("host name %s,%s\n", host, resolvedText);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr = resolved;
    const int error = connectWithin(client.sock.fd, addr);
    if (error != 0) {
        std::printf("error connecting socket to (%s=%s):%d\n", resolvedText, host, port);
        return fail(reasonOf(error, std::string(host) + ":" + std::to_string(port)));
    }
    std::printf("connection to %s okay\n", host);
    problem.clear();
    return true;
}

const std::string& connectProblem() { return problem; }

bool lastServer(std::string& host, int& port) {
    host = serverHost;
    port = serverPort;
    // False until a first attempt with a non-empty host; the outputs are overwritten even then,
    // with an empty name and port 0.
    return !serverHost.empty();
}

void connectClient(ChessClient& client, const char* host, int port) {
    if (!openConnection(client, host, port)) return;
    // The length leaves out the terminating zero of the name.
    sendMessage(client.sock, CH_JOIN, client.name, int(std::strlen(client.name)));
    // This client handles every message type, the rules and clock frames too.
    sendHello(client.sock, FEATURES_OF_PLAIN_HELLO | FEATURE_RULES | FEATURE_CLOCK);
    client.awaitingJoin = 1;
    client.joined = 0;
}

void watchGame(ChessClient& client, const char* host, int port) {
    if (!openConnection(client, host, port)) return;
    sendMessage(client.sock, CH_WATCH, nullptr, 0);
    // A watcher waits for its reply under the same flag as a player, but sends neither a name nor
    // a hello.
    client.awaitingJoin = 1;
    client.joined = 0;
}
