// What a neighbour's announcement goes through once the daemon resolved it:
// its TXT record is read (free or playing) and the sighting goes to the
// partner list. The input is a series of events (a service found with a
// TXT record in its wire form, one gone, our own name changed, all gone);
// after each the list is checked against the rules the dialog relies on.

#include "FuzzCheck.h"
#include "lan/PartnerList.h"
#include "lan/ServiceName.h"
#include "lan/TxtRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace vexmoor::lan;

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ == size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string_view bytes(std::size_t n)
    {
        n = std::min(n, size_ - at_);
        const std::string_view taken(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return taken;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A TXT record as the daemon hands it over: one node per string, each
// allocated to its exact length, so a read past a string's end is caught.
class TxtList {
public:
    explicit TxtList(const std::vector<std::string_view>& strings)
    {
        for (auto it = strings.rbegin(); it != strings.rend(); ++it) {
            auto* node = static_cast<AvahiStringList*>(
                std::malloc(offsetof(AvahiStringList, text) + std::max<std::size_t>(it->size(), 1)));
            node->next = head_;
            node->size = it->size();
            if (!it->empty())
                std::memcpy(node->text, it->data(), it->size());
            head_ = node;
        }
    }
    ~TxtList()
    {
        while (head_) {
            AvahiStringList* next = head_->next;
            std::free(head_);
            head_ = next;
        }
    }
    TxtList(const TxtList&) = delete;
    TxtList& operator=(const TxtList&) = delete;
    const AvahiStringList* head() const { return head_; }

private:
    AvahiStringList* head_ = nullptr;
};

// Names from a small set, so that the same service is seen again, on
// other interfaces, and under our own name; or any bytes the input gives
// (the daemon hands names over as C strings: no NUL).
std::string name(Input& in)
{
    static const char* const kNames[] = {"anna op keuken-pc", "anna op keuken-pc #2", "Bram", ""};
    const std::uint8_t pick = in.byte();
    if (pick < 0xC0)
        return kNames[pick % 4];
    std::string raw(in.bytes(pick & 0x3F));
    std::replace(raw.begin(), raw.end(), '\0', '?');
    return raw;
}

// Reads the TXT record of a found service from the input, in its wire
// form (a count, then each string's length and bytes), checks what the
// reading gives, and says whether it announced a game in play.
bool readTxt(Input& in)
{
    std::vector<std::string_view> wire(in.byte());
    for (auto& s : wire)
        s = in.bytes(in.byte());
    const TxtList list(wire);
    const std::vector<std::string> strings = txtStrings(list.head());
    // The first few strings are read, the short ones of them kept.
    std::vector<std::string_view> kept;
    for (std::size_t i = 0; i < wire.size() && i < kTxtStringsRead; ++i)
        if (wire[i].size() <= kLongestTxtString)
            kept.push_back(wire[i]);
    FUZZ_CHECK(strings.size() == kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        FUZZ_CHECK(strings[i] == kept[i]);
    const bool playing = std::any_of(kept.begin(), kept.end(),
                                     [](std::string_view s) { return s == "state=playing"; });
    FUZZ_CHECK(txtSaysPlaying(strings) == playing);
    return playing;
}

// The dialog's rules, checked against every live sighting: each name once,
// in order; never our own name nor a service the daemon marks as ours; and
// every other resolved service listed, as its lowest interface saw it.
void checkList(const std::vector<Partner>& partners, const std::map<SightingKey, Sighting>& live,
               const std::string& ownName)
{
    for (std::size_t i = 1; i < partners.size(); ++i)
        FUZZ_CHECK(partners[i - 1].name < partners[i].name);
    auto listed = [&](const std::string& name) {
        return std::find_if(partners.begin(), partners.end(),
                            [&](const Partner& p) { return p.name == name; });
    };
    auto ours = [&](const std::string& name) {
        return name == ownName || std::any_of(live.begin(), live.end(), [&](const auto& entry) {
                   return entry.first.name == name && entry.second.ourOwn;
               });
    };
    for (const Partner& p : partners)
        FUZZ_CHECK(!ours(p.name));
    std::map<std::string, const Sighting*> speaking;
    for (const auto& [key, s] : live) {
        if (!s.address.empty() && !speaking.contains(key.name))
            speaking[key.name] = &s;  // the map is in interface order within a name
    }
    for (const auto& [name, s] : speaking) {
        const auto p = listed(name);
        if (ours(name)) {
            FUZZ_CHECK(p == partners.end());
            continue;
        }
        FUZZ_CHECK(p != partners.end());
        FUZZ_CHECK(p->address == s->address && p->playing == s->playing);
    }
    for (const Partner& p : partners)
        FUZZ_CHECK(speaking.contains(p.name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    PartnerList list;
    std::map<SightingKey, Sighting> live;
    std::string ownName;
    while (!in.empty()) {
        const std::uint8_t event = in.byte();
        switch (event % 8) {
        case 0: case 1: case 2: case 3: {
            Sighting s;
            s.key = SightingKey{1 + (event >> 3) % 3, name(in)};
            s.address = (event & 0x80) ? "" : "192.168.1." + std::to_string(in.byte());
            s.ourOwn = (event & 0x40) != 0;
            s.playing = readTxt(in);
            list.found(s);
            live[s.key] = s;
            break;
        }
        case 4: case 5: {
            const SightingKey key{1 + (event >> 3) % 3, name(in)};
            list.gone(key);
            live.erase(key);
            break;
        }
        case 6:
            ownName = name(in);
            list.setOwnName(ownName);
            break;
        default:
            list.clear();
            live.clear();
            break;
        }
        checkList(list.partners(), live, ownName);
    }
    return 0;
}
