#include "relay/SecretStream.h"

#include <gtest/gtest.h>

#include <string>

namespace vexmoor::relay {
namespace {

Key keyOf(std::uint8_t fill)
{
    Key key;
    key.fill(fill);
    return key;
}

// A sender's whole stream: header, `lines` and, if `finished`, the final frame.
std::string sealed(const Key& key, const std::vector<std::string>& lines, bool finished = true)
{
    Sealer sealer(key);
    std::string wire = sealer.header();
    for (const auto& line : lines)
        wire += sealer.seal(line);
    if (finished)
        wire += sealer.finish();
    return wire;
}

TEST(SecretStream, carriesBytesHoweverTheyAreCut)
{
    const std::string big(3 * kMaxFramePlain + 5, 'x');
    // The third line gives its length, 4, because it starts with a NUL: built from the literal
    // alone it would be an empty string.
    const std::vector<std::string> lines = {"C\r\n", "", std::string("\0\xff\r\n", 4), big, "5\r\n"};
    const std::string wire = sealed(keyOf(1), lines);
    std::string expected;
    for (const auto& line : lines)
        expected += line;
    // A frame per short line, none for the empty one, four for the big one,
    // and the final frame.
    EXPECT_EQ(wire.size(), kHeaderBytes + expected.size() + kFrameOverhead * (1 + 1 + 4 + 1 + 1));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, wire.size()}) {
        SCOPED_TRACE(piece);
        Opener opener(keyOf(1));
        std::string plain;
        // substr shortens the last piece to what is left, so the piece size need not divide the
        // wire. The expected text comes out only because feed adds to plain and never clears it.
        for (std::size_t at = 0; at < wire.size(); at += piece)
            ASSERT_NE(opener.feed(std::string_view(wire).substr(at, piece), plain), Opener::State::Failed);
        EXPECT_EQ(plain, expected);
        EXPECT_TRUE(opener.finished());
    }
}

// A changed byte fails the stream; a changed length may instead leave it
// waiting for bytes that never come, which its close then tells as cut
// short. Either way nothing changed is handed on.
TEST(SecretStream, anyChangedByteEndsTheStream)
{
    const std::string wire = sealed(keyOf(1), {"C\r\n", "5\r\n"});
    for (std::size_t at = 0; at < wire.size(); ++at) {
        // One flip changes the lowest bit of the byte and the other the highest, so a length byte
        // is moved both slightly and by a lot.
        for (const char flip : {'\x01', '\x80'}) {
            std::string changed = wire;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            Opener opener(keyOf(1));
            std::string plain;
            EXPECT_NE(opener.feed(changed, plain), Opener::State::Finished) << "byte " << at;
            // Plain may rightly hold the lines before the damage: a flip in the second frame still
            // lets "C\r\n" through.
            EXPECT_TRUE(std::string("C\r\n5\r\n").starts_with(plain)) << "byte " << at;
        }
    }
}

TEST(SecretStream, refusesWhatItWasNotSent)
{
    Sealer a(keyOf(1));
    // Both frames come from one sealer in sending order, so the cases can swap, repeat or drop
    // them behind the same header.
    const std::string first = a.seal("1\r\n");
    const std::string second = a.seal("2\r\n");
    const std::string head = a.header();
    struct Case {
        const char* what;
        Key key;
        std::string wire;
    };
    // The last two cases write a frame's two length bytes by hand. The size 2 given to the string
    // keeps the leading NUL of "\x00\x03", which announces the three bytes "abc".
    const Case cases[] = {
        {"another key (its own stream sent back to the sender)", keyOf(2), head + first},
        {"frames swapped", keyOf(1), head + second + first},
        {"a frame repeated", keyOf(1), head + first + first},
        {"a frame dropped", keyOf(1), head + second},
        {"bytes after the final frame", keyOf(1), sealed(keyOf(1), {"1\r\n"}) + "x"},
        {"a frame longer than any", keyOf(1), head + std::string("\xff\xff", 2)},
        {"a frame shorter than any", keyOf(1), head + std::string("\x00\x03", 2) + "abc"},
    };
    for (const auto& c : cases) {
        Opener opener(c.key);
        std::string plain;
        EXPECT_EQ(opener.feed(c.wire, plain), Opener::State::Failed) << c.what;
        // Failure is lasting: a further feed must fail as well and add no text.
        EXPECT_EQ(opener.feed("more", plain), Opener::State::Failed) << c.what;
        // The repeated frame and the trailing byte fail after a good first frame, so "1\r\n" has
        // been handed on by then.
        EXPECT_TRUE(plain.empty() || plain == "1\r\n") << c.what;
    }
}

// An empty frame hands on nothing and says the sender keeps its silence
// short; lines alone (an older sender, an empty line included) never do,
// however the bytes are cut.
TEST(SecretStream, anEmptyFrameIsHeardAsAKeepAliveAlone)
{
    Sealer sealer(keyOf(4));
    std::string lines = sealer.header();
    for (const char* line : {"5\r\n", "", "C\r\n"})
        lines += sealer.seal(line);
    const std::string keepAlive = sealer.keepAlive();
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, lines.size()}) {
        Opener opener(keyOf(4));
        std::string plain;
        for (std::size_t at = 0; at < lines.size(); at += piece)
            ASSERT_EQ(opener.feed(std::string_view(lines).substr(at, piece), plain), Opener::State::Open);
        EXPECT_EQ(plain, "5\r\nC\r\n");
        EXPECT_FALSE(opener.heardKeepAlive()) << "cut every " << piece;
        ASSERT_EQ(opener.feed(keepAlive.substr(0, keepAlive.size() - 1), plain), Opener::State::Open);
        EXPECT_FALSE(opener.heardKeepAlive()) << "half a frame is no frame";
        ASSERT_EQ(opener.feed(keepAlive.substr(keepAlive.size() - 1), plain), Opener::State::Open);
        EXPECT_TRUE(opener.heardKeepAlive());
        EXPECT_EQ(plain, "5\r\nC\r\n");
    }
}

TEST(SecretStream, aStreamCutShortIsNotFinished)
{
    const std::string wire = sealed(keyOf(1), {"C\r\n", "5\r\n"});
    // Lengths run from nothing at all to one byte short of the whole; each must leave the opener
    // waiting, neither failed nor finished.
    for (std::size_t length = 0; length < wire.size(); ++length) {
        Opener opener(keyOf(1));
        std::string plain;
        EXPECT_EQ(opener.feed(std::string_view(wire).substr(0, length), plain), Opener::State::Open) << length;
        EXPECT_FALSE(opener.finished());
    }
}

}  // namespace
}  // namespace vexmoor::relay
