#pragma once

#include <string>
#include <string_view>

namespace vexmoor::game {

// A partner's address as the user knows it. A dual-stack listener sees an
// IPv4 partner as ::ffff:a.b.c.d; it is shown in plain dotted form a.b.c.d.
// Every other address is shown as it is.
inline std::string dottedAddress(std::string_view address)
{
    constexpr std::string_view mapped = "::ffff:";
    if (address.size() > mapped.size() && address.find('.') != std::string_view::npos) {
        bool prefix = true;
        for (std::size_t i = 0; i < mapped.size(); ++i)
            prefix = prefix && (address[i] | 0x20) == mapped[i];
        if (prefix)
            return std::string(address.substr(mapped.size()));
    }
    return std::string(address);
}

}  // namespace vexmoor::game
