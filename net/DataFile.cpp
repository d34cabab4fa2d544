#include "net/DataFile.h"

#include "net/Socket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexmoor::net {

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// The regular file a path leads to, through any links: the file that is
// replaced. Empty when the path leads to something else; the path itself
// when there is nothing there yet.
std::string replacedFile(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? path : std::string();
    if (!S_ISREG(status.st_mode))
        return {};
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return {};
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    return path;
}

}  // namespace

DataFile readDataFile(const std::string& path, std::size_t maxBytes)
{
    DataFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.kind = errno == ENOENT || errno == ENOTDIR ? DataFile::Kind::Missing : DataFile::Kind::Unusable;
        return file;
    }
    const Socket owner(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        file.kind = DataFile::Kind::Unusable;
        return file;
    }
    // One byte more than allowed tells whether there was more.
    file.bytes.resize(maxBytes + 1);
    std::size_t got = 0;
    while (got < file.bytes.size()) {
        const ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            file = {DataFile::Kind::Unusable, {}, false};
            return file;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    file.kind = DataFile::Kind::Regular;
    file.whole = got <= maxBytes;
    file.bytes.resize(std::min(got, maxBytes));
    return file;
}

bool replaceDataFile(const std::string& path, std::string_view bytes)
{
    const std::string target = replacedFile(path);
    if (target.empty())
        return false;
    // A name no other writer uses: this process's, and a count within it.
    static std::atomic<unsigned> count{0};
    std::string scratch;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        scratch = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
        // 0666 less the umask, as the file would have been made directly.
        fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool written;
    {
        const Socket owner(fd);
        // The old file's permissions stay with the new one.
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0)
            ::fchmod(fd, old.st_mode & 07777);
        written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    }
    if (!written || ::rename(scratch.c_str(), target.c_str()) != 0) {
        ::unlink(scratch.c_str());
        return false;
    }
    return true;
}

}  // namespace vexmoor::net
