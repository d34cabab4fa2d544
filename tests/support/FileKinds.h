#pragma once
// What a user, a sync tool or another program may leave where the program
// keeps a small file, for the readers and writers of those files to be
// tried on; and a guard that turns a call hanging on a FIFO into a failure
// instead of a hung suite.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmoor::test {

struct FileKind {
    const char* what;
    std::function<bool(const std::string& path)> make;  // false: could not be made here
    // Whether a test may write to it. Never to a link into /dev: a writer
    // that follows the link and renames over its target, as QSaveFile does,
    // replaces the machine's device node when run as root. "A link to a
    // FIFO" tries the same path of the writer on a target of the test's own.
    bool mayWrite = true;
};

// Each is no regular file the program could read, and reads as none.
// Mode 000 is no case of its own: root reads such a file anyway. A file
// that opens but cannot be read, for anybody, is /proc/self/mem (its
// first page is never mapped: EIO).
inline std::vector<FileKind> unusableFileKinds()
{
    const auto linkTo = [](const char* target) {
        return [target](const std::string& path) { return ::symlink(target, path.c_str()) == 0; };
    };
    return {
        {"a folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }},
        {"a FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }},
        {"a link to a FIFO",
         [](const std::string& path) {
             return ::mkfifo((path + ".fifo").c_str(), 0644) == 0 &&
                    ::symlink((path + ".fifo").c_str(), path.c_str()) == 0;
         }},
        {"a link to a device", linkTo("/dev/null"), false},
        {"a link to /dev/zero", linkTo("/dev/zero"), false},
        {"a link to a file that cannot be read", linkTo("/proc/self/mem")},
    };
}

// A file of `bytes` bytes that begins with `start`; the rest is a hole
// (zeros), so even a gigabyte costs the disk nothing.
inline bool makeSparseFile(const std::string& path, const std::string& start, off_t bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool made = ::write(fd, start.data(), start.size()) == ssize_t(start.size()) &&
                      ::ftruncate(fd, bytes) == 0;
    ::close(fd);
    return made;
}

inline void removeFileKind(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::remove(path + ".fifo", ignored);
}

// While it lives, no file of this process grows beyond `bytes`: a write
// past the limit fails (EFBIG) as on a full disk, without a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : oldAction_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_ {};
    void (*oldAction_)(int);
};

// Runs `call` on a thread of its own; true when it came back within the
// bound (generous: a busy machine takes milliseconds). A call that hangs in
// opening a FIFO at `path` is let go by opening both its ends, so the test
// fails rather than waiting for the suite's time-out.
inline bool returnsInTime(const std::function<void()>& call, const std::string& path,
                          std::chrono::seconds bound = std::chrono::seconds(10))
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool inTime = done.wait_for(bound) == std::future_status::ready;
    if (!inTime) {
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a writer's
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // a reader's
        if (writer >= 0)
            ::close(writer);
        thread.join();
        if (reader >= 0)
            ::close(reader);
    } else {
        thread.join();
    }
    return inTime;
}

}  // namespace vexmoor::test
