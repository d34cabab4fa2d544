#pragma once

#include "lan/AvahiInbox.h"
#include "lan/Discovery.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::lan {

class AvahiThread;

// Publishing and browsing through the desktop's avahi-daemon, over D-Bus.
// This is the UI thread's end: it never calls libavahi-client itself. What
// the window asks is handed to the Avahi thread (AvahiThread, which runs
// an AvahiSession) without waiting for it, and what that thread learns
// comes back as queued calls on the UI thread. Without the client library
// it is quietly unavailable (one line on stderr).
class AvahiDiscovery final : public Discovery {
public:
    explicit AvahiDiscovery(InstanceNaming naming);
    ~AvahiDiscovery() override;

    bool available() const override { return available_; }
    void publish(const std::string& owner, std::uint16_t port, bool playing) override;
    void withdraw() override;
    std::string publishedName() const override { return name_; }
    std::vector<std::string> ownAddresses() const override;
    void browse(BrowseListener* listener) override;

private:
    class ToUi;

    // The Avahi thread's reports, on the UI thread.
    void found(std::uint64_t browse, const Sighting& sighting);
    void gone(std::uint64_t browse, const SightingKey& key);
    void availabilityChanged(bool available);
    void named(const std::string& name) { name_ = name; }

    QObject context_;  // the reports are queued calls in its name
    std::shared_ptr<ToUi> reports_;
    std::unique_ptr<AvahiThread> thread_;  // none without the client library

    // What the window wants, as last handed on.
    std::optional<Offer> announce_;
    Offer last_;                // the last offer published, kept after a withdrawal
    std::uint64_t browse_ = 0;  // the browse under way, 0 for none
    std::uint64_t browses_ = 0; // browses started so far
    BrowseListener* listener_ = nullptr;

    // What the Avahi thread reported.
    bool available_ = false;
    std::string name_;
};

}  // namespace vexmoor::lan
