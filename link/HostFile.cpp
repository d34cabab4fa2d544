/*
 * Reads and overwrites a small file that holds one address.
 */
#include "link/HostFile.h"

#include <fstream>
#include <iterator>

namespace vexmoor::link {

std::optional<std::string> readHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An empty file counts as none, but one that begins with a line break yields an empty address.
    if (content.empty())
        return std::nullopt;
    // Cutting at either character handles LF and CR LF endings alike.
    return content.substr(0, content.find_first_of("\r\n"));
}

void writeHostFile(const std::string& path, const std::string& address)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << address;
}

}  // namespace vexmoor::link
