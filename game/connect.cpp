#include "game/connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

bool openConnection(ChessClient& client, const char* host, int port) {
    const hostent* found = gethostbyname(host);
    if (!found || found->h_addrtype != AF_INET || !found->h_addr_list || !found->h_addr_list[0]) {
        std::printf("could not look up host %s\n", host);
        return false;
    }
    in_addr resolved{};
    std::memcpy(&resolved, found->h_addr_list[0], sizeof resolved);
    char resolvedText[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &resolved, resolvedText, sizeof resolvedText);
    std::printf("host name %s,%s\n", host, resolvedText);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    // Dotted text is used as given; a host name goes to the address it resolved to.
    if (inet_pton(AF_INET, host, &addr.sin_addr) != 1) addr.sin_addr = resolved;
    if (connect(client.sock.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        std::printf("error connecting socket to (%s=%s):%d\n", resolvedText, host, port);
        std::perror("connect error");
        return false;
    }
    std::printf("connection to %s okay\n", host);
    return true;
}

void connectClient(ChessClient& client, const char* host, int port) {
    if (!openConnection(client, host, port)) return;
    sendMessage(client.sock, CH_JOIN, client.name, int(std::strlen(client.name)));
    // This client handles every message type, so the server may send it all.
    sendMessage(client.sock, CH_HELLO, nullptr, 0);
    client.awaitingJoin = 1;
    client.joined = 0;
}

void watchGame(ChessClient& client, const char* host, int port) {
    if (!openConnection(client, host, port)) return;
    sendMessage(client.sock, CH_WATCH, nullptr, 0);
    client.awaitingJoin = 1;
    client.joined = 0;
}
