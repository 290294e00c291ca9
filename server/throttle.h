#pragma once
// Two guards for what one address may cost the server: a limit on failed
// attempts (guessing session tokens), and a log that writes one line per kind
// of refusal and address, then a count, so that a client repeating a refused
// request cannot fill the log.
#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>

using Clock = std::chrono::steady_clock;

// At most `limit` failures per address in any `windowSeconds`.
class FailureLimit {
public:
    FailureLimit(int limit, double windowSeconds) : limit_(limit), window_(windowSeconds) {}
    // The address has used up its failures for now.
    bool blocked(const std::string& address, Clock::time_point now);
    // Counts one failure; true when this one used up the address's failures.
    bool fail(const std::string& address, Clock::time_point now);
    // Forgets failures older than the window.
    void prune(Clock::time_point now);

private:
    const int limit_;
    const double window_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> failures_;
};

class RefusalLog {
public:
    // Logs the first refusal of its kind from the address in this period,
    // with its detail, and counts the others.
    void refused(int game, const std::string& address, const std::string& why, const std::string& detail);
    // Logs how many were counted without a line, and starts a new period.
    void summarise();

private:
    struct Kind {
        int game;
        int unlogged;
    };
    std::map<std::pair<std::string, std::string>, Kind> period_;
};
