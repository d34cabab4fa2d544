#pragma once

// What the process holds right now, read from /proc/self: open
// descriptors, threads, memory, and the CPU time it has used.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace vexmoor::stress {

// Entries of a folder, less the descriptor that reading it takes. When
// that descriptor cannot be had, the table is full: the limit is returned.
inline int entries(const char* folder)
{
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return std::numeric_limits<int>::max();
    int n = 0;
    for (; it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

inline int openDescriptors() { return entries("/proc/self/fd"); }
inline int threadCount() { return entries("/proc/self/task"); }

// A field of /proc/self/status in kB, such as "VmHWM" (peak resident) or
// "VmRSS" (resident now).
inline long statusKb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

inline std::chrono::milliseconds cpuTime()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::milliseconds(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// How long `work` took on the wall clock.
template <typename Work>
std::chrono::milliseconds timed(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace vexmoor::stress
