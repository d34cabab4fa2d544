// host.txt as another program may have left it: whatever it holds, the
// address offered is its first line, no longer than the address dialog
// takes and never cut inside a character; written back, it reads the same.

#include "FuzzCheck.h"
#include "link/HostFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

using vexmoor::link::kMaxAddressLength;
using vexmoor::link::readHostFile;
using vexmoor::link::writeHostFile;

namespace {

std::size_t characters(std::string_view text)
{
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

const std::string& hostFile()
{
    static const std::string path = [] {
        char dir[] = "/tmp/vexmoor-host-file-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(dir) != nullptr);
        return std::string(dir) + "/host.txt";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& path = hostFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(size));

    const auto offered = readHostFile(path);
    FUZZ_CHECK(offered.has_value() == !bytes.empty());
    if (!offered)
        return 0;
    const std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
    FUZZ_CHECK(line.substr(0, offered->size()) == *offered);
    FUZZ_CHECK(characters(*offered) == std::min(characters(line), kMaxAddressLength));
    FUZZ_CHECK(offered->size() == line.size() ||
               (static_cast<unsigned char>(line[offered->size()]) & 0xC0) != 0x80);

    FUZZ_CHECK(writeHostFile(path, *offered));
    const auto again = readHostFile(path);
    FUZZ_CHECK(again == (offered->empty() ? std::nullopt : offered));
    return 0;
}
