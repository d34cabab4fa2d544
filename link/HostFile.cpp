#include "link/HostFile.h"

#include "net/DataFile.h"

namespace vexmoor::link {

namespace {

// A UTF-8 character takes at most four bytes.
constexpr std::size_t kMaxAddressBytes = 4 * kMaxAddressLength;

// The text cut after `characters` UTF-8 characters, never inside one.
std::string firstCharacters(const std::string& text, std::size_t characters)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (!continuation && seen++ == characters)
            return text.substr(0, i);
    }
    return text;
}

}  // namespace

std::optional<std::string> readHostFile(const std::string& path)
{
    const net::DataFile file = net::readDataFile(path, kMaxAddressBytes);
    if (file.kind != net::DataFile::Kind::Regular || file.bytes.empty())
        return std::nullopt;
    return firstCharacters(file.bytes.substr(0, file.bytes.find_first_of("\r\n")), kMaxAddressLength);
}

bool writeHostFile(const std::string& path, const std::string& address)
{
    return net::replaceDataFile(path, address);
}

}  // namespace vexmoor::link
