#pragma once
// A chess-server child of a benchmark, and the figures read about a server
// process from /proc: its CPU time and its memory.
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Starts `path` with `args` (its standard output thrown away); players find
// its port with connectTo, which waits for it.
pid_t startChessServer(const std::string& path, const std::vector<std::string>& args);
// SIGTERM, and waits for it to end.
void stopChessServer(pid_t pid);

// A process's user and system time so far, in seconds (-1 when unknown).
double cpuSecondsOf(int pid);
// "VmRSS:" or "VmHWM:" of a process, in kB (-1 when unknown).
long memoryOf(int pid, const char* field);

// Raises this process's limit of open descriptors to its maximum (a
// benchmark's players are many); the limit now, 0 when unknown.
rlim_t raiseDescriptorLimit();
