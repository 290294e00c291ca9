#include "server/live_publisher.h"

#include "math/timestamp.h"

void LivePublisher::scan(const std::map<int, std::unique_ptr<Table>>& tables) {
    for (auto it = seen_.begin(); it != seen_.end();) {
        const int number = (it++)->first;  // cleared() erases it
        if (!tables.count(number)) cleared(number);
    }
    for (const auto& entry : tables) changed(*entry.second);
}

void LivePublisher::changed(Table& t) {
    const timeval& turnStart = t.state().turnStart;
    const Seen now{t.referee().moveCount(), t.running(), long(turnStart.tv_sec) * 1000000 + turnStart.tv_usec};
    auto it = seen_.find(t.number());
    if (it != seen_.end() && it->second.moves == now.moves && it->second.running == now.running &&
        it->second.started == now.started)
        return;
    seen_[t.number()] = now;
    publish(t);
}

void LivePublisher::cleared(int number) {
    auto it = seen_.find(number);
    if (it == seen_.end()) return;
    seen_.erase(it);
    auto cleared = std::make_shared<LiveGame>();
    cleared->number = number;
    cleared->running = false;
    cleared->cleared = true;
    feed_.publish(cleared);
}

void LivePublisher::publish(Table& t) {
    auto g = std::make_shared<LiveGame>();
    g->number = t.number();
    const int white = t.state().teams[0] == WHITE ? 0 : 1;
    g->white = t.name(white);
    g->black = t.name(1 - white);
    g->rules = ruleSetName(t.state().rules);
    g->secondsPerMove = t.state().turnAllowance;
    g->timeControl = t.state().timeControl;
    if (g->timeControl.timed()) {
        const GameClock& clock = t.referee().clock();
        g->whiteLeft = clock.left(WHITE);
        g->blackLeft = clock.left(BLACK);
        g->clockRunning = clock.running();
        g->clocksAt = nowSeconds();
    }
    g->turnStartedAt = double(t.state().turnStart.tv_sec) + t.state().turnStart.tv_usec / 1e6;
    for (const PlayedMove& m : t.referee().moves()) g->moves.push_back({m.fromRow, m.fromCol, m.toRow, m.toCol, m.promotion});
    g->running = t.running();
    g->result = t.result();
    g->ending = t.ending();
    feed_.publish(std::move(g));
}
