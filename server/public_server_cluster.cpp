// The public server's part in a cluster (--cluster): players paired through
// the cluster's queue, players and spectators of other nodes seated here as
// socket pairs, this node's players handed to the relay when another node
// referees their game, and the list of the whole cluster's games. The relay
// (server/cluster_relay.h) does all the talking to Redis on its own thread;
// here the loop only hands it commands and acts on its events.
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cluster/pairing_queue.h"
#include "server/cluster_member.h"
#include "server/log.h"
#include "server/public_server.h"

namespace {

// The other nodes' games are read again when a list is asked for and they
// are older than this; a relay that does not answer within the same time
// leaves the list to this node's games.
constexpr double LISTING_FRESH_SECONDS = 0.5;

}  // namespace

void PublicServer::joinRelay(ClusterRelay* relay, int firstGame) {
    relay_ = relay;
    shared_.relay = relay;
    nextGame_ = firstGame;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = RELAY_EVENTS_ID;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, relay->wakeFd(), &ev);
}

RelaySeat PublicServer::relaySeatOf(const Connection& c) const { return {c.name, c.saidHello, c.features}; }

void PublicServer::askClusterPair(Connection& c) {
    relay_->pair(c.id, poolName(termsOf(c).rules, termsOf(c).timeControl), relaySeatOf(c));
}

// A waiting player's hello or choice of pool came after it was queued: its entry is made again.
void PublicServer::clusterRequeue(Connection& c) {
    if (std::find(clusterJoins_.begin(), clusterJoins_.end(), c.id) != clusterJoins_.end()) return;
    relay_->leave(c.id);
    askClusterPair(c);
}

// One step of each pass, after the reads: the joins of the pass are queued
// in the cluster (after their hello and choices, read in the same pass),
// and the relay's events are acted on.
void PublicServer::clusterPass(bool eventsReady) {
    for (long id : clusterJoins_) {
        Connection* c = connection(id);
        if (c && !c->closing && c->role == Connection::QUEUED) askClusterPair(*c);
    }
    clusterJoins_.clear();
    if (!eventsReady) return;
    const auto waiting = [&](long id) {
        Connection* c = connection(id);
        return c && !c->closing && c->role == Connection::QUEUED ? c : nullptr;
    };
    for (RelayEvent& e : relay_->takeEvents()) {
        switch (e.kind) {
            case RelayEvent::PAIRED_HERE: {
                Connection* first = waiting(e.partner);
                Connection* second = waiting(e.id);
                if (first && second)
                    openTable(first, second);
                else if (first || second)
                    askClusterPair(first ? *first : *second);
                break;
            }
            case RelayEvent::PAIRED_AWAY: {
                Connection* mine = waiting(e.id);
                int relayEnd = -1;
                Connection* theirs = mine ? adoptRelayed(e.seat, relayEnd) : nullptr;
                if (!theirs) {
                    relay_->requeue(e.node, e.key);
                    if (mine) askClusterPair(*mine);
                    break;
                }
                logLine(0, "%s of node %s plays %s of this node, refereed here", theirs->name.c_str(), e.node.c_str(),
                        mine->name.c_str());
                openTable(theirs, mine);  // the one who waited takes seat 0, as on one node
                relay_->bridge(relayEnd, e.node, e.key, 0);
                break;
            }
            case RelayEvent::TAKEN:
                handOvers_.push_back(e.id);
                break;
            case RelayEvent::WATCHER: {
                auto it = tables_.find(e.game);
                int relayEnd = -1;
                Connection* w = it != tables_.end() && it->second->running() ? adoptRelayed(e.seat, relayEnd) : nullptr;
                if (!w) {
                    relay_->refuseWatcher(e.node, e.key);
                    break;
                }
                if (!w->saidHello) w->features = FEATURES_OF_PLAIN_HELLO;
                it->second->addWatcher(w);
                relay_->bridge(relayEnd, e.node, e.key, RELAY_SPECTATOR);
                break;
            }
            case RelayEvent::RESUMER:
                resumeRelayed(e);
                break;
            case RelayEvent::WATCH_REFUSED: {
                Connection* c = connection(e.id);
                auto resume = remoteResumes_.find(e.id);
                const bool resuming = resume != remoteResumes_.end();
                const std::string token = resuming ? resume->second : std::string();
                if (resuming) remoteResumes_.erase(resume);
                if (!c || c->closing || c->role != Connection::WATCHING || c->game != 0) break;
                if (resuming) {
                    // The node that gave the token is gone or lost the game:
                    // the game may be in the store, for this node to take over.
                    c->role = Connection::NEW;
                    if (shared_.cluster) shared_.cluster->lookUp(c->id, token);
                    else resumeFailed(*c, Clock::now());
                    break;
                }
                static const char notice[] = "no such game to watch";
                c->queue(CH_TEXT, notice, int(sizeof notice - 1));
                c->queue(CH_QUIT, nullptr, 0);
                refuse(*c, "asked to watch a game that is not running");
                break;
            }
            case RelayEvent::LISTING:
                clusterListing_ = e.listing;
                listingAt_ = Clock::now();
                listingAsked_ = false;
                break;
            case RelayEvent::GONE:
                shared_.addresses.remove(e.address);
                break;
        }
    }
}

// A player or spectator of another node: one end of a socket pair, served
// as any connection; the relay holds the other end.
Connection* PublicServer::adoptRelayed(const RelaySeat& seat, int& relayEnd) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        logLine(0, "cluster: no socket pair for a relayed connection: %s", std::strerror(errno));
        return nullptr;
    }
    Connection* c = adopt(ends[0], "relayed", true);
    c->name = seat.name;
    c->saidHello = seat.saidHello;
    c->features = seat.features;
    c->role = Connection::QUEUED;
    relayEnd = ends[1];
    return c;
}

// Connections another node now serves go to the relay, each once its reader
// stands between frames (what it has read is this node's to act on).
void PublicServer::clusterHandOvers() {
    std::vector<long> later;
    for (long id : handOvers_) {
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;  // gone: its leave told the relay
        Connection& c = *it->second;
        if (c.closing) continue;
        const bool asked = c.role == Connection::QUEUED || (c.role == Connection::WATCHING && c.game == 0);
        if (!asked) {
            relay_->leave(id);  // paired here meanwhile: the other node's seat is let go
            continue;
        }
        if (c.reader.midFrame() || c.reader.hasBuffered()) {
            later.push_back(id);
            continue;
        }
        epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
        // Its address stays counted until the relay says the connection closed.
        relay_->handOver(id, c.fd, c.address, std::move(c.out));
        byDescriptor_[size_t(c.fd)] = nullptr;  // its deadlines must not find it once it is gone
        connections_.erase(it);
    }
    handOvers_.swap(later);
}

void PublicServer::clusterWatch(Connection& c, int game) {
    if (!c.saidHello) c.features = FEATURES_OF_PLAIN_HELLO;
    c.role = Connection::WATCHING;
    c.game = 0;  // until the relay has it
    relay_->watch(c.id, game, relaySeatOf(c));
}

// A token this node does not know: the relay asks the node that referees
// its game, if any; meanwhile the connection waits as a spectator that
// asked for another node's game does.
void PublicServer::clusterResume(Connection& c, const std::string& token) {
    c.role = Connection::WATCHING;
    c.game = 0;
    remoteResumes_[c.id] = token;
    relay_->resume(c.id, tokenHex(token), relaySeatOf(c));
}

// A player of another node back with a token of a game refereed here.
void PublicServer::resumeRelayed(const RelayEvent& e) {
    SessionToken token{};
    auto it = tokenFromHex(e.token, token) ? shared_.tokens.find(token) : shared_.tokens.end();
    auto table = it == shared_.tokens.end() ? tables_.end() : tables_.find(it->second.game);
    int relayEnd = -1;
    Connection* c = table != tables_.end() && table->second->running() ? adoptRelayed(e.seat, relayEnd) : nullptr;
    if (!c) {
        relay_->refuseWatcher(e.node, e.key);
        return;
    }
    const int seat = it->second.seat;  // the resume renews the token: `it` goes
    table->second->resume(seat, c);
    tableChanged(table->first);
    relay_->bridge(relayEnd, e.node, e.key, seat);
}

// Whether the other nodes' games are known well enough to answer a list now.
bool PublicServer::clusterListingReady(Clock::time_point now) {
    const auto age = [&](Clock::time_point t) { return std::chrono::duration<double>(now - t).count(); };
    if (clusterListing_ && age(listingAt_) < LISTING_FRESH_SECONDS) return true;
    if (listingAsked_ && age(listingAskedAt_) < LISTING_FRESH_SECONDS) return false;
    if (listingAsked_) {
        listingAsked_ = false;  // no answer in time: this node's games (and the last known), asked again next time
        return true;
    }
    relay_->askListing();
    listingAsked_ = true;
    listingAskedAt_ = now;
    return false;
}
