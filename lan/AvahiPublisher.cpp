/*
 * Keeps the daemon's entry group in step with the offer last wanted. announce() and withdraw()
 * record the wish; publishNow() carries it out once it is given a running client, by announce(),
 * clientRunning() or the collision callback. added_ says whether the group holds the committed
 * service: it decides between updating the TXT and adding anew, so whatever resets or frees the
 * group must clear it. Nothing here locks.
 */
#include "lan/AvahiPublisher.h"
#include "lan/ServiceName.h"
#include "testhooks/TestTrace.h"

#include <vector>

namespace vexmoor::lan {

namespace {

// A name collision is settled by the daemon's next alternative; give up
// on a name that keeps colliding after this many.
constexpr int kMaxAlternatives = 50;

}  // namespace

AvahiPublisher::AvahiPublisher(const AvahiLibrary& lib, InstanceNaming naming, AvahiReports& reports)
    : lib_(lib), naming_(std::move(naming)), reports_(reports)
{
}

void AvahiPublisher::announce(const Offer& offer, AvahiClient* running)
{
    if (wanted_ && offer.owner == owner_ && offer.port == port_ && offer.playing == playing_)
        return;
    // An empty name makes publishNow() choose a new one. A change of playing alone keeps it, as
    // does a withdrawal followed by the same offer.
    if (offer.owner != owner_ || offer.port != port_)
        setName("");
    wanted_ = true;
    owner_ = offer.owner;
    port_ = offer.port;
    playing_ = offer.playing;
    if (running)
        publishNow(running);
}

void AvahiPublisher::withdraw()
{
    if (!wanted_)
        return;
    // The group is emptied but not freed, so a later announce() can fill it again.
    wanted_ = false;
    if (group_)
        lib_.avahi_entry_group_reset(group_);
    added_ = false;
}

void AvahiPublisher::clientRunning(AvahiClient* client)
{
    if (wanted_ && !added_)
        publishNow(client);
}

void AvahiPublisher::hostRenaming()
{
    if (group_)
        lib_.avahi_entry_group_reset(group_);
    added_ = false;
}

void AvahiPublisher::clientGone()
{
    // avahi_client_free() frees the client's groups too, so a group_ kept past it would dangle.
    // name_ stays for the next client.
    if (group_) {
        lib_.avahi_entry_group_free(group_);
        group_ = nullptr;
        groupClient_ = nullptr;
    }
    added_ = false;
}

void AvahiPublisher::setName(std::string name)
{
    if (name == name_)
        return;
    name_ = std::move(name);
    reports_.named(name_);
}

void AvahiPublisher::takeAlternativeName()
{
    // "Foo" becomes "Foo #2", then "Foo #3". setName() copies the string before it is freed.
    char* alternative = lib_.avahi_alternative_service_name(name_.c_str());
    setName(alternative);
    lib_.avahi_free(alternative);
}

void AvahiPublisher::publishNow(AvahiClient* client)
{
    if (!group_) {
        group_ = lib_.avahi_entry_group_new(client, &AvahiPublisher::onGroup, this);
        if (!group_)
            return;
        groupClient_ = client;
    }
    std::vector<std::string> records = txtRecords(playing_);
    std::vector<const char*> strings;
    for (const std::string& r : records)
        strings.push_back(r.c_str());
    AvahiStringList* txt = lib_.avahi_string_list_new_from_array(strings.data(), static_cast<int>(strings.size()));

    // Only playing_ changes the TXT, so a service already added stays registered. A refused update
    // falls through to adding it afresh.
    if (added_ && lib_.avahi_entry_group_update_service_txt_strlst(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                                  AvahiPublishFlags(0), name_.c_str(),
                                                                  kServiceType, nullptr, txt) == 0) {
        lib_.avahi_string_list_free(txt);
        return;
    }
    lib_.avahi_entry_group_reset(group_);
    added_ = false;
    if (name_.empty()) {
        const char* host = lib_.avahi_client_get_host_name(client);
        setName(naming_(owner_, host ? host : ""));
    }
    for (int tries = 0; tries < kMaxAlternatives; ++tries) {
        const int result = lib_.avahi_entry_group_add_service_strlst(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(), kServiceType,
            nullptr, nullptr, port_, txt);
        // Only a collision is worth another name; any other error ends the loop with added_ false.
        if (result != AVAHI_ERR_COLLISION) {
            added_ = result == 0 && lib_.avahi_entry_group_commit(group_) == 0;
            if (added_)
                testhooks::testTrace("announcing", name_);
            break;
        }
        // Another service of this host holds the name already.
        takeAlternativeName();
    }
    lib_.avahi_string_list_free(txt);
}

void AvahiPublisher::onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data)
{
    auto* self = static_cast<AvahiPublisher*>(data);
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED)
        testhooks::testTrace("announced", self->name_);
    if (state != AVAHI_ENTRY_GROUP_COLLISION || group != self->group_)
        return;
    // A host on the network has our name: take the daemon's alternative.
    self->takeAlternativeName();
    // Cleared first, so that publishNow() adds the service under the new name instead of trying an
    // update.
    self->added_ = false;
    if (self->wanted_)
        self->publishNow(self->groupClient_);
}

}  // namespace vexmoor::lan
