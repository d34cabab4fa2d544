#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexmoor::net {

// A small file the program keeps (the address entered last, the player's
// choices) read and written as data and nothing else: whatever the user or
// another program put at its path, no call here waits on it, reads more
// than it is allowed to, throws, or writes anywhere but a regular file.

struct DataFile {
    enum class Kind {
        Missing,      // nothing at the path
        Unusable,     // something that is no readable regular file: a folder,
                      // a FIFO, a device, a socket, a link to one, no access
        Regular,      // a regular file: its first bytes are in `bytes`
    };
    Kind kind = Kind::Missing;
    std::string bytes;      // at most the bound asked for
    bool whole = false;     // the file held nothing beyond `bytes`
};

// Opened without waiting (a FIFO or a device never holds the caller up)
// and read only when it is a regular file, at most `maxBytes` of it.
DataFile readDataFile(const std::string& path, std::size_t maxBytes);

// Replaces the file with `bytes`: written beside it under a name of its
// own, flushed to the disk and renamed over it, so a write that fails
// (a full disk, a folder that cannot be written) leaves the old file whole
// and a reader never sees half of the new one. A link to a regular file
// keeps the link and replaces the file it names. Where the path names
// something other than a regular file nothing is written. False when the
// file was not replaced.
bool replaceDataFile(const std::string& path, std::string_view bytes);

}  // namespace vexmoor::net
