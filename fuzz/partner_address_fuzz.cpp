// The partner's address as a person types it: whatever the input is, the
// parser answers without a crash, and whatever it takes for an address it
// writes back as text that reads the same again; what it refuses, it
// refuses for one reason, whichever port a bare address means.

#include "FuzzCheck.h"
#include "net/PartnerAddress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using vexmoor::net::parsePartnerAddress;
using vexmoor::net::readPartnerAddress;
using vexmoor::net::partnerAddressText;
using vexmoor::net::partnerHost;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    constexpr std::uint16_t kGame = 1200;
    constexpr std::uint16_t kOther = 40123;
    const auto parsed = parsePartnerAddress(typed, kGame);
    const auto elsewhere = parsePartnerAddress(typed, kOther);

    // The default port decides only the port of a bare address.
    FUZZ_CHECK(parsed.has_value() == elsewhere.has_value());
    FUZZ_CHECK(partnerHost(typed) == (parsed ? parsed->host : std::string(typed)));
    const auto read = readPartnerAddress(typed, kGame);
    FUZZ_CHECK(read.address == parsed);
    FUZZ_CHECK(read.fault.has_value() != parsed.has_value());
    FUZZ_CHECK(readPartnerAddress(typed, kOther).fault == read.fault);
    if (!parsed)
        return 0;
    FUZZ_CHECK(parsed->host == elsewhere->host);
    FUZZ_CHECK(parsed->port == elsewhere->port || (parsed->port == kGame && elsewhere->port == kOther));
    FUZZ_CHECK(parsed->port != 0);
    FUZZ_CHECK(!parsed->host.empty());

    for (const std::uint16_t defaultPort : {kGame, kOther}) {
        const auto& address = defaultPort == kGame ? *parsed : *elsewhere;
        const std::string written = partnerAddressText(address, defaultPort);
        FUZZ_CHECK(parsePartnerAddress(written, defaultPort) == address);
        // Written with the other default it must still read the same.
        const std::uint16_t otherDefault = defaultPort == kGame ? kOther : kGame;
        FUZZ_CHECK(parsePartnerAddress(partnerAddressText(address, otherDefault), otherDefault) == address);
    }
    return 0;
}
