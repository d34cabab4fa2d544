#pragma once

#include "lan/Discovery.h"

#include <cstdint>
#include <string>

namespace vexmoor::lan {

// What the Avahi thread learns, told on that thread.
class AvahiReports {
public:
    virtual ~AvahiReports() = default;
    // `browse` is the number of the browse that saw it.
    virtual void found(std::uint64_t browse, const Sighting& sighting) = 0;
    virtual void gone(std::uint64_t browse, const SightingKey& key) = 0;
    virtual void availabilityChanged(bool available) = 0;
    // The instance name announced now ("" before one is chosen).
    virtual void named(const std::string& name) = 0;
};

}  // namespace vexmoor::lan
