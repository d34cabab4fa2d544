// A partner who stopped answering, as a connection tells it (peerVanished):
// the host listens on without a box, the joiner beeps. The silence itself,
// on real sockets with every packet dropped, is link_lab_tests'.

#include "LinkFixture.h"

#include <gtest/gtest.h>

namespace vexmoor::link {
namespace {

using namespace test;
using Calls = std::vector<std::string>;

// A connection the test ends as the kernel ends one whose peer fell silent.
class SilencedStream : public connection::ByteStream {
public:
    void write(QByteArrayView) override {}
    void pauseReading(bool) override {}
    void close() override {}
    qsizetype bytesToWrite() const override { return 0; }
    std::string peerName() const override { return "10.0.0.9"; }
    void fallSilent() { emit peerVanished(QStringLiteral("Connection timed out")); }
};

struct Vanished : LinkFixture {
    // A stream handed to the link, hosted or joined; the link owns it.
    SilencedStream* hand(bool hosted)
    {
        auto* stream = new SilencedStream;
        if (hosted) {
            link().listen();
            EXPECT_TRUE(link().welcomePartner(connection::ByteStreamPtr(stream)));
        } else {
            link().joinThrough(connection::ByteStreamPtr(stream));
        }
        return stream;
    }
};

TEST_F(Vanished, TheHostSaysListeningPlaysDisconnectAndListensOnWithoutABox)
{
    SilencedStream* stream = hand(true);
    const std::size_t from = window.calls.size();
    stream->fallSilent();
    EXPECT_EQ(window.since(from), (Calls{"status:Listening", "sound:disconnect"}));
    EXPECT_TRUE(link().serverActive());
    // The next partner is taken as any.
    PeerSocket next = partner();
    EXPECT_TRUE(window.saw("status:ConnectedTo 127.0.0.1"));
}

TEST_F(Vanished, TheJoinerBeepsAndItsLinkIsDown)
{
    SilencedStream* stream = hand(false);
    ASSERT_TRUE(link().clientConnected());
    const std::size_t from = window.calls.size();
    stream->fallSilent();
    EXPECT_EQ(window.since(from), Calls{"beep"});
    EXPECT_FALSE(link().clientConnected());
}

}  // namespace
}  // namespace vexmoor::link
