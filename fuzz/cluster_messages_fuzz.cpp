// Any bytes as what a node reads back from Redis or its command line: a
// stored move, a relayed frame, a waiting player's queue entry, a Redis
// URL, a stored session token. Each is read or refused; what is read is in
// range and writes back to the same bytes (an entry: to one that reads the same).
#include <cstdlib>
#include <string>

#include "cluster/frame_relay.h"
#include "cluster/game_store.h"
#include "cluster/node_registry.h"
#include "cluster/redis_link.h"
#include "server/tokens.h"
#include "server/cluster_relay.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0: {
            StoredMove m;
            if (!decodeStoredMove(text, m)) return 0;
            const int squares[] = {m.move.fromRow, m.move.fromCol, m.move.toRow, m.move.toCol};
            for (int s : squares)
                if (s < 0 || s > 7) std::abort();
            if (encodeStoredMove(m) != text) std::abort();
            break;
        }
        case 1: {
            RelayMessage m;
            if (!decodeRelayMessage(text, m)) return 0;
            if (m.game <= 0 || m.seat < 0 || m.seat > RELAY_SPECTATOR || !validNodeName(m.origin)) std::abort();
            if (encodeRelayMessage(m) != text) std::abort();
            break;
        }
        case 3: {
            std::string node;
            long id = 0;
            RelaySeat seat;
            if (!decodeQueueEntry(text, node, id, seat)) return 0;
            if (!validNodeName(node) || id <= 0) std::abort();
            // What is read writes back to an entry that reads the same.
            std::string node2;
            long id2 = 0;
            RelaySeat seat2;
            if (!decodeQueueEntry(encodeQueueEntry(node, id, seat), node2, id2, seat2) || node2 != node || id2 != id ||
                seat2.name != seat.name || seat2.features != seat.features || seat2.saidHello != seat.saidHello)
                std::abort();
            break;
        }
        case 4: {
            SessionToken token;
            if (tokenFromHex(text, token) && tokenHex(tokenKey(token)) != text) std::abort();
            break;
        }
        default: {
            RedisAddress a;
            std::string error;
            if (!parseRedisUrl(text, a, error)) {
                if (error.empty()) std::abort();
                return 0;
            }
            if (a.port < 1 || a.port > 65535 || a.host.empty()) std::abort();
            break;
        }
    }
    return 0;
}
