// A hostile neighbour on the local network, for the end-to-end test: it
// publishes many _vexmoor._tcp services at once through its host's
// avahi-daemon, with names that try to steer a display (controls, direction
// overrides, markup, line breaks, 63-byte labels, pairs that look alike
// once made inert, the name of the copy under test), TXT records of
// garbage and of 8 KiB, and host names bound to addresses no partner can
// have. It says "ready" on stdout once the daemon has established what it
// could, and then stays until it is ended.
//
// usage: lan_neighbour COUNT OWN_ADDRESS OWN_NAME
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Host names bound to addresses that may never be offered; OWN stands for
// the copy's own address.
struct OddHost {
    const char* name;
    const char* address;
};
std::vector<OddHost> oddHosts(const char* own)
{
    return {{"odd-linklocal.local", "169.254.7.7"}, {"odd-multicast.local", "224.0.0.77"},
            {"odd-zero.local", "0.0.0.0"},          {"odd-broadcast.local", "255.255.255.255"},
            {"odd-loopback.local", "127.0.0.1"},    {"odd-own.local", own}};
}

// Host names at addresses a partner may have (nobody answers there).
std::vector<OddHost> fineHosts()
{
    return {{"fine-1.local", "192.0.2.101"}, {"fine-2.local", "192.0.2.102"}, {"fine-3.local", "192.0.2.103"}};
}

// The daemon takes a bounded number of entries per group.
constexpr int kPerGroup = 10;

std::string name(int i)
{
    const std::string n = std::to_string(i);
    switch (i % 8) {
    case 0: return "ctl\x01\x07\x1b[2J " + n;
    case 1: return "rtl \u202E" + n + " txet";
    case 2: return "iso \u2066" + n + "\u2069 \u200F";
    case 3: return "<b>vet " + n + "</b><img src=x>";
    case 4: return "lijn\n" + n + "\ttab\r";
    case 5: return ("L" + n + std::string(63, 'x')).substr(0, 63);
    // A pair that looks the same once made inert.
    case 6: return "dubbel " + n + "\u202E";
    default: return "dubbel " + std::to_string(i - 1) + "<U+202E>";
    }
}

AvahiStringList* txt(int i)
{
    AvahiStringList* list = avahi_string_list_new("v=1", nullptr);
    if (i % 5 == 0) {
        unsigned char garbage[200];
        for (unsigned k = 0; k < sizeof garbage; ++k)
            garbage[k] = static_cast<unsigned char>(k * 37 + i);
        list = avahi_string_list_add_arbitrary(list, garbage, sizeof garbage);
        list = avahi_string_list_add(list, "state=playing\x01");
    }
    if (i % 25 == 1) {
        const std::string chunk(250, 'k');
        for (int k = 0; k < 32; ++k)  // 8 KiB
            list = avahi_string_list_add(list, ("k" + std::to_string(k) + "=" + chunk).c_str());
    }
    return list;
}

int pending = 0;

void settled()
{
    if (--pending == 0) {
        std::printf("ready\n");
        std::fflush(stdout);
    }
}

void onGroup(AvahiEntryGroup*, AvahiEntryGroupState state, void*)
{
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED || state == AVAHI_ENTRY_GROUP_COLLISION ||
        state == AVAHI_ENTRY_GROUP_FAILURE)
        settled();
}

void commit(AvahiEntryGroup* group)
{
    if (avahi_entry_group_is_empty(group) || avahi_entry_group_commit(group) != 0)
        return;
    ++pending;
}

void publish(AvahiClient* client, int count, const char* own, const char* ownName)
{
    ++pending;  // until everything is committed
    const std::vector<OddHost> hosts = oddHosts(own);
    const std::vector<OddHost> fine = fineHosts();
    std::vector<OddHost> all = hosts;
    all.insert(all.end(), fine.begin(), fine.end());
    AvahiEntryGroup* group = avahi_entry_group_new(client, onGroup, nullptr);
    for (const OddHost& host : all) {
        AvahiAddress address;
        avahi_address_parse(host.address, AVAHI_PROTO_INET, &address);
        const int error = avahi_entry_group_add_address(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                                        AVAHI_PUBLISH_NO_REVERSE, host.name, &address);
        if (error)
            std::fprintf(stderr, "address %s: %s\n", host.address, avahi_strerror(error));
    }
    commit(group);
    // The copy's own name alone: its collision fails only its own group.
    group = avahi_entry_group_new(client, onGroup, nullptr);
    avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0), ownName,
                                  "_vexmoor._tcp", nullptr, nullptr, 1200, "v=1", "state=free", nullptr);
    commit(group);

    group = nullptr;
    for (int i = 0; i < count; ++i) {
        if (!group)
            group = avahi_entry_group_new(client, onGroup, nullptr);
        // Every third service lives on one of the odd hosts, every third
        // on one of the fine ones, the rest on the neighbour itself.
        const char* host = i % 3 == 2   ? hosts[(i / 3) % hosts.size()].name
                           : i % 3 == 1 ? fine[(i / 3) % fine.size()].name
                                        : nullptr;
        AvahiStringList* strings = txt(i);
        const int error = avahi_entry_group_add_service_strlst(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                                               AvahiPublishFlags(0), name(i).c_str(),
                                                               "_vexmoor._tcp", nullptr, host, 1200, strings);
        avahi_string_list_free(strings);
        if (error)
            std::fprintf(stderr, "service %d: %s\n", i, avahi_strerror(error));
        if ((i + 1) % kPerGroup == 0 || i + 1 == count) {
            commit(group);
            group = nullptr;
        }
    }
    settled();
}

struct Args {
    int count;
    const char* own;
    const char* ownName;
};

void onClient(AvahiClient* client, AvahiClientState state, void* data)
{
    static bool published = false;
    const auto* args = static_cast<Args*>(data);
    if (state == AVAHI_CLIENT_S_RUNNING && !published) {
        published = true;
        publish(client, args->count, args->own, args->ownName);
    } else if (state == AVAHI_CLIENT_FAILURE) {
        std::fprintf(stderr, "client: %s\n", avahi_strerror(avahi_client_errno(client)));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: lan_neighbour COUNT OWN_ADDRESS OWN_NAME\n");
        return 2;
    }
    Args args{std::atoi(argv[1]), argv[2], argv[3]};
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    int error = 0;
    AvahiClient* client = avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), onClient, &args, &error);
    if (!client) {
        std::fprintf(stderr, "client: %s\n", avahi_strerror(error));
        return 1;
    }
    avahi_simple_poll_loop(poll);
    return 0;
}
