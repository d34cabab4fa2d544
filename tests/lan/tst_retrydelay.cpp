// The waits before trying again to reach the Avahi daemon or the sound
// server: the first, then twice the wait before up to the ceiling, and the
// first again once the service was reached.
#include "QtTestMain.h"
#include "glue/RetryDelay.h"

#include <QTest>

#include <vector>

Q_DECLARE_METATYPE(std::vector<int>)

class RetryDelayTest : public QObject {
    Q_OBJECT
private slots:
    void waits_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<std::vector<int>>("waits");
        // The daemon's system bus, then the sound server: both up to every
        // five minutes, the ceiling taken where doubling would pass it.
        QTest::newRow("daemon") << 10'000 << std::vector<int>{10'000, 20'000, 40'000, 80'000, 160'000, 300'000, 300'000};
        QTest::newRow("sound server") << 1'000
                                      << std::vector<int>{1'000, 2'000, 4'000, 8'000, 16'000, 32'000, 64'000,
                                                          128'000, 256'000, 300'000, 300'000};
    }
    void waits()
    {
        QFETCH(int, first);
        QFETCH(std::vector<int>, waits);
        vexmoor::glue::RetryDelay delay(first);
        for (int round = 0; round < 2; ++round) {
            std::vector<int> seen;
            for (std::size_t i = 0; i < waits.size(); ++i)
                seen.push_back(delay.next());
            QCOMPARE(seen, waits);
            delay.reset();  // reached: the next loss starts afresh
        }
    }
};

VEXMOOR_TEST_APPLESS(tst_retrydelay, RetryDelayTest)
#include "tst_retrydelay.moc"
