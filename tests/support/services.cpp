/*
 * Runs real Redis, PostgreSQL and HAProxy processes for tests, each on a loopback port with its
 * own temporary folder. A start makes the folder, forks the program with its output going to a log
 * there, and polls until the service answers; if it never does, the error carries the end of that
 * log. The process id and the folder live in ServiceProcess, and stopping ends the process but
 * keeps the folder, so a PostgreSQL restart finds its data and port again. The destructor removes
 * both.
 */
#include "tests/support/services.h"

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/net/loopback.h"

namespace {

// A service that is not ready in this time will not be: its log says why.
constexpr double START_SECONDS = 20.0;
// initdb on a busy 2-core machine takes a few seconds.
constexpr double INITDB_SECONDS = 60.0;

// The highest installed PostgreSQL's server programs (Debian keeps them out of PATH).
std::string postgresBin(const char* program) {
    glob_t found{};
    std::string path = program;
    if (glob("/usr/lib/postgresql/*/bin/postgres", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        std::string dir = found.gl_pathv[found.gl_pathc - 1];
        // Cuts the matched program name off the path and puts the wanted one there:
        // ".../bin/postgres" becomes ".../bin/initdb". With no match the bare name stays, and
        // execvp looks for it in PATH.
        path = dir.substr(0, dir.size() - std::string("postgres").size()) + program;
    }
    globfree(&found);
    return path;
}

// Gives the last 1500 characters, so the first line may be cut short; an unreadable file gives an
// empty text.
std::string lastLines(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    return text.size() > 1500 ? text.substr(text.size() - 1500) : text;
}

// Does not block: waitpid gives 0 while the child runs, and its pid once it has ended, which also
// reaps it.
bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Runs a program to its end (at most `seconds`); true when it exits 0.
bool runToEnd(const std::vector<std::string>& argv, const passwd* user, const std::string& logPath, double seconds) {
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // Groups go first and the user last, because after setuid the process no longer has the
        // right to change its groups.
        if (user && (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0)) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    close(log);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it would stay as a zombie.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The process goes before its folder, so that it is not writing there during the removal.
ServiceProcess::~ServiceProcess() {
    stopProcess(SIGKILL, 1.0);
    removeDir();
}

bool ServiceProcess::makeDir(const char* kind, std::string& error) {
    if (!dir_.empty()) return true;
    std::string pattern = testing::TempDir() + "chess-" + kind + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        error = "cannot make a folder for " + std::string(kind);
        return false;
    }
    // mkdtemp makes the folder 0700; a service running as another user must be able to enter it.
    chmod(pattern.c_str(), 0755);
    dir_ = pattern + "/";
    return true;
}

// True means only that the fork worked. A failed change of user or exec shows up later as a child
// that has ended, which waitUntil notices. The account is looked up and the arguments are built
// before the fork, leaving the child little more than system calls.
bool ServiceProcess::spawn(const std::vector<std::string>& argv, const std::string& user, const char* logName,
                           std::string& error) {
    const passwd* account = user.empty() ? nullptr : getpwnam(user.c_str());
    if (!user.empty() && !account) {
        error = "no system user " + user;
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string logPath = dir_ + logName;
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) {
        error = "cannot write " + logPath;
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, STDIN_FILENO);
        setpgid(0, 0);  // a terminal's Ctrl-C reaches the test, which stops the service itself
        if (account && (setgroups(0, nullptr) != 0 || setgid(account->pw_gid) != 0 || setuid(account->pw_uid) != 0))
            _exit(126);
        // After the change of user, which clears it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, no death signal would come; a changed parent
        // id reveals that, and the child quits.
        if (getppid() != parent) _exit(125);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(log);
    if (pid < 0) {
        error = "cannot start " + argv[0];
        return false;
    }
    pid_ = pid;
    return true;
}

// Asks with `signal`, polls for up to `seconds`, then forces the end with SIGKILL. Clearing pid_
// makes a second call do nothing.
void ServiceProcess::stopProcess(int signal, double seconds) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exited(pid_)) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

void ServiceProcess::removeDir() {
    if (dir_.empty()) return;
    runToEnd({"rm", "-rf", dir_}, nullptr, "/dev/null", 30.0);
    dir_.clear();
}

namespace {

// Polls `ready` until it holds, the process ends or the time is up.
bool waitUntil(pid_t pid, const std::function<bool()>& ready, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        // A service that dies early, for instance because its port was taken, fails here at once
        // instead of using up the whole wait.
        if (exited(pid)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool accepts(int port) {
    const int fd = connectOnce(port);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

// ---- Redis

bool RedisService::start(std::string& error) {
    if (running()) return true;
    if (!makeDir("redis", error)) return false;
    // A restart keeps the earlier port, so addresses already handed out stay valid.
    if (port_ != 0) return startOnPort(error);
    // The free port may be taken before the server binds it: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = freePort();
        if (startOnPort(error)) return true;
    }
    return false;
}

bool RedisService::startOnPort(std::string& error) {
    // Without daemonizing, the server stays in the forked process, so pid_ is the one to signal.
    const std::vector<std::string> argv = {"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1",
                                           "--save", "", "--appendonly", "no", "--dir", dir_, "--daemonize", "no"};
    if (!spawn(argv, "", "redis.log", error)) return false;
    const int port = port_;
    if (waitUntil(pid_, [port] { return accepts(port); }, START_SECONDS)) return true;
    error = "redis-server did not start: " + lastLines(dir_ + "redis.log");
    stopProcess(SIGKILL, 1.0);
    return false;
}

void RedisService::stop() { stopProcess(SIGTERM, 5.0); }

// ---- PostgreSQL

std::string PostgresService::url() const { return "postgresql://chess@127.0.0.1:" + std::to_string(port_) + "/postgres"; }

bool PostgresService::start(std::string& error) {
    if (running()) return true;
    if (!makeDir("postgres", error)) return false;
    // The cluster and its port are made once; later starts reuse both. The flag is set only after
    // initdb succeeds, so a failed attempt is repeated by the next start.
    if (!initialised_) {
        // PostgreSQL's programs refuse to run as root, so a root test hands the folder to the
        // postgres account and runs them under it.
        runAs_ = geteuid() == 0 ? "postgres" : "";
        const passwd* account = runAs_.empty() ? nullptr : getpwnam(runAs_.c_str());
        if (!runAs_.empty() && (!account || chown(dir_.c_str(), account->pw_uid, account->pw_gid) != 0)) {
            error = "cannot give " + dir_ + " to the postgres user";
            return false;
        }
        // The superuser name matches the one in url(), and trust authentication lets that url do
        // without a password.
        if (!runToEnd({postgresBin("initdb"), "-D", dir_ + "data", "-U", "chess", "-A", "trust", "--no-sync", "-E",
                       "UTF8", "--locale=C"},
                      account, dir_ + "initdb.log", INITDB_SECONDS)) {
            error = "initdb failed: " + lastLines(dir_ + "initdb.log");
            return false;
        }
        initialised_ = true;
        port_ = freePort();
    }
    // The Unix socket goes into the service's own folder, since the default one may not be
    // writable. With fsync off, speed is gained at the cost of surviving a machine crash.
    const std::vector<std::string> argv = {postgresBin("postgres"), "-D", dir_ + "data", "-k", dir_, "-p",
                                           std::to_string(port_), "-c", "listen_addresses=127.0.0.1",
                                           "-c", "fsync=off", "-c", "shared_buffers=16MB"};
    if (!spawn(argv, runAs_, "postgres.log", error)) return false;
    const std::string conninfo = url() + "?connect_timeout=2";
    // PQping tells a server that is still starting up from one that takes sessions; an open port
    // alone would not.
    if (waitUntil(pid_, [&conninfo] { return PQping(conninfo.c_str()) == PQPING_OK; }, START_SECONDS)) return true;
    error = "postgres did not start: " + lastLines(dir_ + "postgres.log");
    stopProcess(SIGKILL, 1.0);
    return false;
}

// SIGINT is PostgreSQL's fast shutdown: sessions are ended, nothing is lost.
void PostgresService::stop() { stopProcess(SIGINT, 10.0); }

// ---- HAProxy

bool HaproxyService::start(const std::vector<int>& backendPorts, std::string& error) {
    // While it runs, a new list of backend ports is ignored; stop it first to change them. Each
    // real start picks a new port and rewrites the configuration.
    if (running()) return true;
    if (!makeDir("haproxy", error)) return false;
    port_ = freePort();
    std::ofstream config(dir_ + "haproxy.cfg");
    // One failed check takes a node out and one good check brings it back, at 200 ms intervals, so
    // tests see a change quickly. The one-hour timeouts keep idle games connected.
    config << "global\n  maxconn 1000\n"
              "defaults\n  mode tcp\n  timeout connect 2s\n  timeout client 1h\n  timeout server 1h\n"
              "frontend games\n  bind 127.0.0.1:"
           << port_ << "\n  default_backend nodes\n"
              "backend nodes\n  balance roundrobin\n  default-server check inter 200ms fall 1 rise 1\n";
    // Names count from 1: ports 7001 and 7002 give node1 and node2.
    for (size_t i = 0; i < backendPorts.size(); ++i)
        config << "  server node" << i + 1 << " 127.0.0.1:" << backendPorts[i] << "\n";
    // Closing flushes the text to disk before haproxy reads it.
    config.close();
    if (!spawn({"haproxy", "-db", "-f", dir_ + "haproxy.cfg"}, "", "haproxy.log", error)) return false;
    const int port = port_;
    if (waitUntil(pid_, [port] { return accepts(port); }, START_SECONDS)) return true;
    error = "haproxy did not start: " + lastLines(dir_ + "haproxy.log");
    stopProcess(SIGKILL, 1.0);
    return false;
}

void HaproxyService::stop() { stopProcess(SIGTERM, 5.0); }

// ---- shared

namespace {

// Each service type has its own static instance, started on first use and ended by its destructor
// at program exit. A service that a test has stopped is started again by the next call. If the
// start fails, the test is marked failed but still gets the reference.
template <class Service>
Service& shared(const char* what) {
    static std::unique_ptr<Service> service;
    if (!service) service = std::make_unique<Service>();
    std::string error;
    if (!service->running() && !service->start(error)) ADD_FAILURE() << what << ": " << error;
    return *service;
}

}  // namespace

RedisService& sharedRedis() { return shared<RedisService>("redis"); }
PostgresService& sharedPostgres() { return shared<PostgresService>("postgresql"); }
