// The child's standard input and output are one end of a Unix socket pair:
// send() with MSG_NOSIGNAL reports a dead reader as an error instead of a
// signal that would end the game. A second, close-on-exec pipe carries the
// errno of a failed exec back, so that "cannot run" is told apart from a
// program that starts and then says nothing.
#include "uci/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace uci {
namespace {

// A reply line longer than this is no UCI line; it is cut into pieces rather
// than held in memory without end.
constexpr size_t MAX_LINE = 64 * 1024;

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<std::string> commandWords(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

ChildProcess::~ChildProcess() { stop("quit", 500); }

bool ChildProcess::start(const std::vector<std::string>& argv, std::string& error) {
    if (argv.empty()) {
        error = "no command given";
        return false;
    }
    int pair[2], execStatus[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("cannot make a socket pair: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(execStatus, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(pair[0]), close(pair[1]);
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        dup2(pair[1], STDIN_FILENO);
        dup2(pair[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDERR_FILENO);
        execvp(args[0], args.data());
        const int e = errno;
        (void)!write(execStatus[1], &e, sizeof e);
        _exit(127);
    }
    close(pair[1]);
    close(execStatus[1]);
    if (pid < 0) {
        error = std::string("cannot start a process: ") + std::strerror(errno);
        close(pair[0]), close(execStatus[0]);
        return false;
    }
    int execErrno = 0;
    ssize_t got;
    do got = read(execStatus[0], &execErrno, sizeof execErrno);
    while (got < 0 && errno == EINTR);
    close(execStatus[0]);
    if (got == sizeof execErrno) {
        error = "cannot run \"" + argv[0] + "\": " + std::strerror(execErrno);
        close(pair[0]);
        waitpid(pid, nullptr, 0);
        return false;
    }
    pid_ = pid;
    fd_ = pair[0];
    closed_ = false;
    pending_.clear();
    return true;
}

bool ChildProcess::writeLine(const std::string& line) {
    if (fd_ < 0) return false;
    const std::string text = line + "\n";
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

bool ChildProcess::takeLine(std::string& line) {
    const size_t end = pending_.find('\n');
    if (end == std::string::npos && pending_.size() < MAX_LINE) return false;
    const size_t cut = end == std::string::npos ? MAX_LINE : end;
    line = pending_.substr(0, cut);
    pending_.erase(0, end == std::string::npos ? cut : cut + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

ReadResult ChildProcess::readLine(std::string& line, int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    while (true) {
        if (takeLine(line)) return ReadResult::Line;
        if (closed_ || fd_ < 0) {
            // A last line without its end still counts.
            if (pending_.empty()) return ReadResult::Closed;
            line.swap(pending_);
            pending_.clear();
            return ReadResult::Line;
        }
        const long long left = deadline - nowMs();
        if (left <= 0) return ReadResult::Timeout;
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) closed_ = true;
        else pending_.append(buffer, size_t(n));
    }
}

void ChildProcess::stop(const std::string& quitLine, int graceMs) {
    if (pid_ <= 0) return;
    if (!quitLine.empty()) writeLine(quitLine);
    const long long deadline = nowMs() + graceMs;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (nowMs() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(5000);
    }
    close(fd_);
    fd_ = -1;
    pid_ = -1;
}

}  // namespace uci
