// Which partners the address dialog lists, from what browsing reported:
// once per service, only resolved, never this copy itself, never at an
// address that cannot be a partner's, and never more than the bound.
#include "QtTestMain.h"
#include "lan/OfferableAddress.h"
#include "lan/PartnerList.h"
#include "lan/ServiceName.h"

#include <QTest>

#include <algorithm>

using vexmoor::lan::Partner;
using vexmoor::lan::PartnerList;
using vexmoor::lan::Sighting;
using vexmoor::lan::SightingKey;

// Lets QTest carry the type in a data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Partner>)

namespace {

// A small script: "+" found, "-" gone, "=" our own name, "@" an address
// of this machine.
struct Step {
    // Decides which fields count: '=' uses only the name, '@' only the address, and '-' the
    // interface and name that form the key.
    char what;
    int interface;
    std::string name;
    // Empty while the service has been found but not resolved.
    std::string address;
    bool playing = false;
    bool ourOwn = false;
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<Step>)

class PartnerListTest : public QObject {
    Q_OBJECT
private slots:
    void listing_data();
    void listing();
    void beyondTheBoundTheFirstSeenStay();
    void offerableAddresses_data();
    void offerableAddresses();
    void announcementTexts();
};

void PartnerListTest::listing_data()
{
    QTest::addColumn<std::vector<Step>>("steps");
    QTest::addColumn<std::vector<Partner>>("expected");

    const Partner anna{"anna op keuken", "192.0.2.1", false};
    const Partner bert{"bert op zolder", "192.0.2.2", false};

    QTest::newRow("sorted by name")
        << std::vector<Step>{{'+', 2, "bert op zolder", "192.0.2.2"}, {'+', 2, "anna op keuken", "192.0.2.1"}}
        << std::vector<Partner>{anna, bert};
    // Interface 3 reports first, yet the address from interface 2 is expected: the interface
    // number decides, not the order of arrival.
    QTest::newRow("two interfaces, listed once, lowest interface speaks")
        << std::vector<Step>{{'+', 3, "anna op keuken", "198.51.100.7"}, {'+', 2, "anna op keuken", "192.0.2.1"}}
        << std::vector<Partner>{anna};
    // With interface 2 gone, the entry stays and its address changes to the one seen on interface
    // 3.
    QTest::newRow("gone on one interface, still there on the other")
        << std::vector<Step>{{'+', 2, "anna op keuken", "192.0.2.1"}, {'+', 3, "anna op keuken", "198.51.100.7"},
                             {'-', 2, "anna op keuken", ""}}
        << std::vector<Partner>{{"anna op keuken", "198.51.100.7", false}};
    QTest::newRow("gone everywhere")
        << std::vector<Step>{{'+', 2, "anna op keuken", "192.0.2.1"}, {'+', 3, "anna op keuken", "192.0.2.1"},
                             {'-', 2, "anna op keuken", ""}, {'-', 3, "anna op keuken", ""}}
        << std::vector<Partner>{};
    // A "gone" for a key never found must change nothing and leave later finds working.
    QTest::newRow("gone before it was ever found")
        << std::vector<Step>{{'-', 2, "anna op keuken", ""}, {'+', 2, "bert op zolder", "192.0.2.2"}}
        << std::vector<Partner>{bert};
    QTest::newRow("a changed TXT replaces the entry")
        << std::vector<Step>{{'+', 2, "anna op keuken", "192.0.2.1"},
                             {'+', 2, "anna op keuken", "192.0.2.1", true}}
        << std::vector<Partner>{{"anna op keuken", "192.0.2.1", true}};
    QTest::newRow("unresolved is not listed")
        << std::vector<Step>{{'+', 2, "anna op keuken", ""}} << std::vector<Partner>{};
    QTest::newRow("our own name is not listed")
        << std::vector<Step>{{'=', 0, "anna op keuken", ""}, {'+', 2, "anna op keuken", "192.0.2.1"},
                             {'+', 2, "bert op zolder", "192.0.2.2"}}
        << std::vector<Partner>{bert};
    // The second own name replaces the first, so "anna op keuken" is now somebody else's and is
    // listed, while the "#2" name is hidden.
    QTest::newRow("our own name after the daemon renamed us")
        << std::vector<Step>{{'=', 0, "anna op keuken", ""}, {'=', 0, "anna op keuken #2", ""},
                             {'+', 2, "anna op keuken", "192.0.2.1"}, {'+', 2, "anna op keuken #2", "192.0.2.1"}}
        << std::vector<Partner>{anna};
    // The sighting on interface 3 carries no mark of its own; it is hidden because it shares the
    // name with the marked one.
    QTest::newRow("marked ours by the daemon on one interface hides it on all")
        << std::vector<Step>{{'+', 2, "anna op keuken", "192.0.2.1", false, true},
                             {'+', 3, "anna op keuken", "198.51.100.7"}}
        << std::vector<Partner>{};
    QTest::newRow("addresses that cannot be a partner's are not listed")
        << std::vector<Step>{{'@', 0, "", "192.0.2.9"},
                             {'+', 2, "link-local", "169.254.7.1"}, {'+', 2, "multicast", "224.0.0.251"},
                             {'+', 2, "this network", "0.0.0.0"}, {'+', 2, "broadcast", "255.255.255.255"},
                             {'+', 2, "loopback", "127.0.0.1"}, {'+', 2, "this machine", "192.0.2.9"},
                             {'+', 2, "bert op zolder", "192.0.2.2"}}
        << std::vector<Partner>{bert};
    // The second sighting has the same key and overwrites the good address, rather than being
    // dropped and leaving the old one on offer.
    QTest::newRow("a service moving to an odd address leaves the list")
        << std::vector<Step>{{'+', 2, "anna op keuken", "192.0.2.1"}, {'+', 2, "anna op keuken", "169.254.0.1"}}
        << std::vector<Partner>{};
}

void PartnerListTest::listing()
{
    QFETCH(std::vector<Step>, steps);
    QFETCH(std::vector<Partner>, expected);
    PartnerList list;
    for (const Step& s : steps) {
        const SightingKey key{s.interface, s.name};
        if (s.what == '+')
            list.found(Sighting{key, s.address, s.playing, s.ourOwn});
        else if (s.what == '-')
            list.gone(key);
        else if (s.what == '@')
            list.setOwnAddresses({s.address});
        else
            list.setOwnName(s.name);
    }
    const std::vector<Partner> got = list.partners();
    // A failed QCOMPARE returns from the test, so the loop below cannot index past the end of
    // `expected`.
    QCOMPARE(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].name, expected[i].name);
        QCOMPARE(got[i].address, expected[i].address);
        QCOMPARE(got[i].playing, expected[i].playing);
    }
}

// A flood of services: the list holds the bound, sorted by name, and those
// found first keep their places; services that are never offered take
// none, and a place that frees goes to the next found.
void PartnerListTest::beyondTheBoundTheFirstSeenStay()
{
    using vexmoor::lan::kMaxPartners;
    // Starting at 1000 keeps the numbers at four digits, so that text order matches number order;
    // without it "copy 10" would sort before "copy 9".
    const auto name = [](std::size_t i) { return "copy " + std::to_string(1000 + i); };
    PartnerList list;
    // These come first and have link-local addresses; if they counted against the bound, fewer of
    // the flood would be listed.
    for (std::size_t i = 0; i < 50; ++i)
        list.found(Sighting{SightingKey{2, "odd " + std::to_string(i)}, "169.254.1.1", false, false});
    // Found from the highest name down, so that first found is not first by name.
    const std::size_t flood = kMaxPartners + 50;
    // Testing before the decrement lets the unsigned index run from flood - 1 down to 0 and stop
    // without wrapping.
    for (std::size_t i = flood; i-- > 0;)
        list.found(Sighting{SightingKey{2, name(i)}, "192.0.2.5", false, false});

    std::vector<Partner> got = list.partners();
    QCOMPARE(got.size(), kMaxPartners);
    // The flood is 50 above the bound, so the first found, flood - 1 down to 50, fill the list
    // exactly and 49 down to 0 are left out.
    QCOMPARE(got.front().name, name(50));
    QCOMPARE(got.back().name, name(flood - 1));
    QVERIFY(std::is_sorted(got.begin(), got.end(), [](auto& x, auto& y) { return x.name < y.name; }));

    list.found(Sighting{SightingKey{2, name(flood - 1)}, "192.0.2.5", true, false});  // changed, not new
    // Would sort to the front if it got in, but the list is full, so name(50) stays first.
    list.found(Sighting{SightingKey{2, "aaa late"}, "192.0.2.6", false, false});
    got = list.partners();
    QCOMPARE(got.front().name, name(50));
    QVERIFY(got.back().playing);

    // The freed place goes to name(49), the next found after name(50), and not to "aaa late",
    // which came later. Services beyond the bound must therefore be remembered, not discarded.
    list.gone(SightingKey{2, name(flood - 1)});
    got = list.partners();
    QCOMPARE(got.size(), kMaxPartners);
    QCOMPARE(got.front().name, name(49));

    // Names shown alike are one entry, the one found first, and count once
    // against the bound: shown by their first four letters, the flood is
    // the one "copy".
    got = list.partners([](const std::string& n) { return n.substr(0, 4); });
    // "aaa late" becomes "aaa " with its space, and every remaining "copy ..." becomes "copy",
    // which makes two. With the flood collapsed into one entry, there is room for the late one.
    QCOMPARE(got.size(), std::size_t(2));
    QCOMPARE(got[0].name, std::string("aaa "));
    // Not playing, because the one sighting that was playing, name(flood - 1), has been removed;
    // the entry now comes from name(flood - 2).
    QCOMPARE(got[1], (Partner{"copy", "192.0.2.5", false}));
    list.found(Sighting{SightingKey{2, "copy 0000"}, "192.0.2.7", false, false});
    QCOMPARE(list.partners([](const std::string& n) { return n.substr(0, 4); })[1].address, "192.0.2.5");
}

void PartnerListTest::offerableAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("offered");
    const std::pair<const char*, bool> cases[] = {
        {"192.0.2.1", true},        {"10.1.2.3", true},         {"172.16.0.1", true},
        {"223.255.255.254", true},  {"1.0.0.1", true},          {"0.0.0.0", false},
        {"0.1.2.3", false},         {"127.0.0.1", false},       {"127.8.9.10", false},
        {"169.254.0.1", false},     {"169.254.255.255", false}, {"224.0.0.251", false},
        {"239.255.255.250", false}, {"240.0.0.1", false},       {"255.255.255.255", false},
        {"192.0.2.9", false},       {"", false},                {"192.0.2", false},
        {"192.0.2.1 ", false},      {"0x7f.1", false},          {"::1", false},
    };
    for (const auto& [address, offered] : cases)
        QTest::newRow(address) << QString::fromLatin1(address) << offered;
}

// 192.0.2.9 stands for an address of this machine.
void PartnerListTest::offerableAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, offered);
    QCOMPARE(vexmoor::lan::offerable(address.toStdString(), {"192.0.2.9"}), offered);
}

// What a copy announces and how another reads it back.
void PartnerListTest::announcementTexts()
{
    using namespace vexmoor::lan;
    QCOMPARE(txtRecords(false), (std::vector<std::string>{"v=1", "state=free"}));
    QCOMPARE(txtRecords(true), (std::vector<std::string>{"v=1", "state=playing"}));
    QVERIFY(txtSaysPlaying(txtRecords(true)));
    QVERIFY(!txtSaysPlaying(txtRecords(false)));
    // A record without a state counts as not playing.
    QVERIFY(!txtSaysPlaying({"v=1"}));
    // The whole entry has to match: neither a longer value that starts with "playing" nor a bare
    // key is enough.
    QVERIFY(!txtSaysPlaying({"state=playingx", "state"}));
    // Even an empty argument has to yield a name.
    QVERIFY(!ownerName("").empty());
    // Loopback is expected among the results, so the machine running this test needs its loopback
    // interface up.
    const std::vector<std::string> machine = machineAddresses();
    QVERIFY(std::find(machine.begin(), machine.end(), "127.0.0.1") != machine.end());
}

VEXMOOR_TEST_GUILESS(tst_partnerlist, PartnerListTest)
#include "tst_partnerlist.moc"
