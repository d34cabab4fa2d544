#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor::lan {

// The service every copy announces while its game server listens.
inline constexpr const char* kServiceType = "_vexmoor._tcp";

// One sighting of a service: the same service can be seen on several
// interfaces, each sighting found and gone on its own.
struct SightingKey {
    int interface = 0;
    std::string name;
    auto operator<=>(const SightingKey&) const = default;
};

// A sighting resolved to an IPv4 address.
struct Sighting {
    SightingKey key;
    std::string address;      // dotted IPv4
    bool playing = false;     // its TXT says state=playing
    bool ourOwn = false;      // announced through this very copy's connection to the daemon
};

// What browsing reports, on the UI thread.
class BrowseListener {
public:
    virtual ~BrowseListener() = default;
    virtual void found(const Sighting& sighting) = 0;   // new, or its data changed
    virtual void gone(const SightingKey& key) = 0;      // removed, or no longer resolves
    // The daemon came or went; when it goes, every sighting is gone.
    virtual void availabilityChanged(bool available) = 0;
};

// Finding partners on the local network: publishing this copy and browsing
// for the others. A back end stands behind it (Avahi on Linux); without
// one, or without its daemon, nothing is published or found and the
// program works as before.
class Discovery {
public:
    virtual ~Discovery() = default;

    virtual bool available() const = 0;
    // Publishes this copy (or updates its TXT when it is published).
    // `owner` is the user's name; the back end adds the host name. Kept
    // across a daemon restart.
    virtual void publish(const std::string& owner, std::uint16_t port, bool playing) = 0;
    virtual void withdraw() = 0;
    // The instance name this copy announces, or announced last ("" if
    // never): just after a withdrawal the daemon still answers for it.
    virtual std::string publishedName() const = 0;
    // The dotted IPv4 addresses of this machine, which no partner has;
    // none where the back end cannot tell.
    virtual std::vector<std::string> ownAddresses() const { return {}; }
    // Starts browsing afresh, each service resolved anew, reporting to
    // `listener`; nullptr stops.
    virtual void browse(BrowseListener* listener) = 0;
};

// How a copy's instance name is worded from its owner and its host
// ("anna op keuken-pc"); the window's table of words knows.
using InstanceNaming = std::function<std::string(const std::string& owner, const std::string& host)>;

// The back end of this system; never null (an inert one when there is no
// back end to be had).
std::unique_ptr<Discovery> makeDiscovery(InstanceNaming naming);
// One that publishes nothing and finds nothing, as without a daemon.
std::unique_ptr<Discovery> makeNoDiscovery();

}  // namespace vexmoor::lan
