// Games of a node that died, going on here. The cluster thread claims them
// in the store (server/cluster_takeover.h) and hands them over; this loop
// rebuilds each as a game in progress whose two players are away, as after
// a drop, and seats the players who come back with their tokens. Their
// clocks ran while they were away, and a game whose players never come back
// ends as abandoned when the reconnect window closes, as any game here.
//
// The same thread tells which moves it has stored: their announcements
// were held until then (Table::moveStored).
//
// The thread answers every token it was asked about, so a connection that
// waits for its answer is either seated or refused like any unknown token.
#include <sys/epoll.h>

#include "server/cluster_member.h"
#include "server/log.h"
#include "server/public_server.h"

void PublicServer::joinCluster(ClusterMember* node) {
    shared_.cluster = node;
    if (!node || node->readyFd() < 0) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = CLUSTER_ID;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, node->readyFd(), &ev);
}

void PublicServer::takeOverGames() {
    if (!shared_.cluster) return;
    for (const auto& stored : shared_.cluster->storedMoves()) {
        auto it = tableIndex_.find(stored.first);
        if (it != tableIndex_.end()) it->second->moveStored(stored.second);
    }
    for (ClusterTakeOver& t : shared_.cluster->takeOvers()) {
        ++visits_;
        if (t.claimed) adoptGame(t.game);
        if (t.connection == 0) continue;
        Connection* c = connection(t.connection);
        if (!c || c->closing || c->role != Connection::NEW) continue;
        if (resumeByToken(*c, t.token)) continue;
        if (!t.refusal.empty()) logLine(0, "a resume from %s is refused: %s", c->address, t.refusal.c_str());
        resumeFailed(*c, Clock::now(), t.unknown);
    }
}

void PublicServer::adoptGame(const ClusterGame& game) {
    auto known = takenOver_.find(game.storeNumber);
    if (known != takenOver_.end() && tableIndex_.count(known->second)) return;  // already here
    const int number = nextGame_++;
    auto table = std::make_unique<Table>(number, game, shared_, options_.automaticDraws);
    Table& t = *table;
    takenOver_[game.storeNumber] = number;
    tableIndex_[number] = table.get();
    tables_[number] = std::move(table);
    shared_.cluster->adopted(number, game.storeNumber);
    if (!t.valid()) {
        logLine(number, "the game taken over cannot be replayed: it ends unfinished");
        t.shutDown();
    }
    tableChanged(number);
}
