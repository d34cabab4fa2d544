/*
 * Fulfils the Discovery interface without any back end: it keeps no state, ignores every wish, and
 * never stores or calls a listener handed to browse().
 */
#include "lan/Discovery.h"

namespace vexmoor::lan {

namespace {

class NoDiscovery final : public Discovery {
public:
    bool available() const override { return false; }
    void publish(const std::string&, std::uint16_t, bool) override {}
    void withdraw() override {}
    std::string publishedName() const override { return {}; }
    void browse(BrowseListener*) override {}
};

}  // namespace

std::unique_ptr<Discovery> makeNoDiscovery() { return std::make_unique<NoDiscovery>(); }

}  // namespace vexmoor::lan
