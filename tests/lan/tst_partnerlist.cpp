// Which partners the address dialog lists, from what browsing reported:
// once per service, only resolved, never this copy itself.
#include "lan/PartnerList.h"
#include "lan/ServiceName.h"

#include <QTest>

using vexmoor::lan::Partner;
using vexmoor::lan::PartnerList;
using vexmoor::lan::Sighting;
using vexmoor::lan::SightingKey;

Q_DECLARE_METATYPE(std::vector<Partner>)

namespace {

// A small script: "+" found, "-" gone, "=" our own name.
struct Step {
    char what;
    int interface;
    std::string name;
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
    QTest::newRow("two interfaces, listed once, lowest interface speaks")
        << std::vector<Step>{{'+', 3, "anna op keuken", "198.51.100.7"}, {'+', 2, "anna op keuken", "192.0.2.1"}}
        << std::vector<Partner>{anna};
    QTest::newRow("gone on one interface, still there on the other")
        << std::vector<Step>{{'+', 2, "anna op keuken", "192.0.2.1"}, {'+', 3, "anna op keuken", "198.51.100.7"},
                             {'-', 2, "anna op keuken", ""}}
        << std::vector<Partner>{{"anna op keuken", "198.51.100.7", false}};
    QTest::newRow("gone everywhere")
        << std::vector<Step>{{'+', 2, "anna op keuken", "192.0.2.1"}, {'+', 3, "anna op keuken", "192.0.2.1"},
                             {'-', 2, "anna op keuken", ""}, {'-', 3, "anna op keuken", ""}}
        << std::vector<Partner>{};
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
    QTest::newRow("our own name after the daemon renamed us")
        << std::vector<Step>{{'=', 0, "anna op keuken", ""}, {'=', 0, "anna op keuken #2", ""},
                             {'+', 2, "anna op keuken", "192.0.2.1"}, {'+', 2, "anna op keuken #2", "192.0.2.1"}}
        << std::vector<Partner>{anna};
    QTest::newRow("marked ours by the daemon on one interface hides it on all")
        << std::vector<Step>{{'+', 2, "anna op keuken", "192.0.2.1", false, true},
                             {'+', 3, "anna op keuken", "198.51.100.7"}}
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
        else
            list.setOwnName(s.name);
    }
    const std::vector<Partner> got = list.partners();
    QCOMPARE(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].name, expected[i].name);
        QCOMPARE(got[i].address, expected[i].address);
        QCOMPARE(got[i].playing, expected[i].playing);
    }
}

// What a copy announces and how another reads it back.
void PartnerListTest::announcementTexts()
{
    using namespace vexmoor::lan;
    QCOMPARE(txtRecords(false), (std::vector<std::string>{"v=1", "state=free"}));
    QCOMPARE(txtRecords(true), (std::vector<std::string>{"v=1", "state=playing"}));
    QVERIFY(txtSaysPlaying(txtRecords(true)));
    QVERIFY(!txtSaysPlaying(txtRecords(false)));
    QVERIFY(!txtSaysPlaying({"v=1"}));
    QVERIFY(!txtSaysPlaying({"state=playingx", "state"}));
    QVERIFY(!ownerName("").empty());
}

QTEST_GUILESS_MAIN(PartnerListTest)
#include "tst_partnerlist.moc"
