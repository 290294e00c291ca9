/*
 * Forks a server child whose pid then serves to read its CPU time and memory from the text in
 * /proc, until stopChessServer ends and reaps it; the raised descriptor limit applies to the
 * calling process and to children forked afterwards.
 */
#include "bench/server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

pid_t startChessServer(const std::string& path, const std::vector<std::string>& args) {
    // Made before fork: the child only calls exec.
    std::vector<char*> argv = {const_cast<char*>("chess-server")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(path.c_str(), argv.data());
        // Reached only when exec fails; _exit skips the exit handlers the child inherited from its
        // parent.
        _exit(127);
    }
    return pid;
}

void stopChessServer(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

double cpuSecondsOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name, in parentheses, may hold spaces: the fields count from its end.
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    // Skips the parenthesis and the space, so the first field read is number 3: in `7 (a b) S 1`
    // it is `S`. Fields 14 and 15 are in clock ticks.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::stoull(field);
        if (k == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long memoryOf(int pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // A line matches only when it starts with `field`; atol skips the blanks and stops before the
    // unit.
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
}

rlim_t raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}
