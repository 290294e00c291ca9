#pragma once
// Private Redis, PostgreSQL and HAProxy processes for tests: each on a free
// loopback port, with its files in a scratch folder of its own, started with
// bounded waits and stopped (then its folder removed) when the object goes.
//
// Starting PostgreSQL costs seconds (initdb), so a test program starts each
// service once and shares it (sharedRedis(), sharedPostgres()); such programs
// run as one CTest test (chess_add_whole_test in this folder). Every child is
// killed by the kernel if the test program dies first (PR_SET_PDEATHSIG).
//
// PostgreSQL refuses to run as root: as root, its folder is given to the
// `postgres` system user and the server runs as that user.
#include <sys/types.h>

#include <string>
#include <vector>

// One child process and its scratch folder.
class ServiceProcess {
public:
    ServiceProcess() = default;
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool running() const { return pid_ > 0; }
    int port() const { return port_; }
    const std::string& dir() const { return dir_; }

protected:
    // A new empty folder under the test's temporary folder, readable by all
    // (PostgreSQL's own folder inside it is private to its user).
    bool makeDir(const char* kind, std::string& error);
    // Starts `argv` (as `user` when not empty) with its output in dir/NAME.log.
    bool spawn(const std::vector<std::string>& argv, const std::string& user, const char* logName, std::string& error);
    // Sends `signal`, waits up to `seconds`, then SIGKILL.
    void stopProcess(int signal, double seconds);
    void removeDir();

    pid_t pid_ = -1;
    int port_ = 0;
    std::string dir_;
};

class RedisService : public ServiceProcess {
public:
    ~RedisService() { stop(); }
    // No persistence: --save '' --appendonly no.
    bool start(std::string& error);
    // Stops the server; start() again brings back an empty one on the same port.
    void stop();
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

private:
    bool startOnPort(std::string& error);
};

class PostgresService : public ServiceProcess {
public:
    ~PostgresService() { stop(); }
    // initdb (superuser "chess", trust on loopback) and the server.
    bool start(std::string& error);
    // Stops the server; start() again brings it back on the same port with its data.
    void stop();
    // The connection URL of database "postgres" as user "chess".
    std::string url() const;

private:
    bool initialised_ = false;
    std::string runAs_;  // "postgres" when the tests run as root
};

class HaproxyService : public ServiceProcess {
public:
    ~HaproxyService() { stop(); }
    // TCP mode in front of `backendPorts` on 127.0.0.1, checking each every 200 ms.
    bool start(const std::vector<int>& backendPorts, std::string& error);
    void stop();
};

// The one Redis and the one PostgreSQL of this test program, started on first
// use; a failure to start is a failed assertion in the calling test.
RedisService& sharedRedis();
PostgresService& sharedPostgres();
