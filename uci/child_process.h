#pragma once
// A program run as a child process, spoken to in lines over its standard
// input and output. The command line is split at spaces and run directly,
// never through a shell, so that nothing in it is interpreted. Reads wait at
// most a given time, writes never raise SIGPIPE when the child has died, and
// the child is asked to quit, then killed, when the object goes.
#include <string>
#include <sys/types.h>
#include <vector>

namespace uci {

enum class ReadResult { Line, Timeout, Closed };

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up in PATH when it has no slash); false with a
    // message when it cannot be run.
    bool start(const std::vector<std::string>& argv, std::string& error);
    // False when the child no longer reads.
    bool writeLine(const std::string& line);
    // The next line without its end, waiting at most timeoutMs for it.
    ReadResult readLine(std::string& line, int timeoutMs);
    // Sends `quitLine`, waits up to graceMs for the child to end, then kills it.
    void stop(const std::string& quitLine, int graceMs);
    bool started() const { return pid_ > 0; }

private:
    bool takeLine(std::string& line);
    pid_t pid_ = -1;
    int fd_ = -1;  // our end of the socket pair that is the child's stdin and stdout
    std::string pending_;
    bool closed_ = false;
};

// The words of a command line, split at spaces and tabs.
std::vector<std::string> commandWords(const std::string& command);

}  // namespace uci
