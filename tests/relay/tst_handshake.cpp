/*
 * Checks both directions of the relay handshake: the line sent, byte for byte, and the reading of
 * the answer. Bytes after the answer's newline belong to the partner and must come out of takeRest
 * unchanged.
 */
#include "relay/Handshake.h"
#include "relay/Secrets.h"

#include <gtest/gtest.h>


namespace vexmoor::relay {
namespace {

TEST(Handshake, theLineTheRelayTakes)
{
    ChannelSecrets secrets;
    secrets.token = std::string(64, 'a');
    secrets.side = std::string(16, '0');
    EXPECT_EQ(handshakeLine(secrets), "please relay " + std::string(64, 'a') + " for side 0000000000000000\n");
}

// `rest` is what must be left over after the answer line; it is empty while waiting and after a
// failed answer.
struct Case {
    std::string bytes;
    Answer answer;
    std::string rest;
};

// Each is read whole and a byte at a time; both must agree.
TEST(Handshake, readsTheAnswerHoweverItArrives)
{
    const std::string tooLong(AnswerReader::kMaxLine + 1, 'x');
    // Rows holding a NUL give their length, as the text would otherwise end there: 3 + 2 + 7 = 12
    // bytes, of which 9 are the rest. The overlong row has no newline, so length alone must end
    // the wait.
    const Case cases[] = {
        {"", Answer::Waiting, ""},
        {"o", Answer::Waiting, ""},
        {"ok", Answer::Waiting, ""},
        {"ok\n", Answer::Ok, ""},
        {std::string("ok\n\x00\x01partner", 12), Answer::Ok, std::string("\x00\x01partner", 9)},
        {"ok\nok\n", Answer::Ok, "ok\n"},
        {"bad handshake\n", Answer::BadHandshake, ""},
        {"impatient\n", Answer::Impatient, ""},
        {"impatient\nok\n", Answer::Impatient, ""},
        {"OK\n", Answer::Garbled, ""},
        {"ok \n", Answer::Garbled, ""},
        {"\n", Answer::Garbled, ""},
        {"HTTP/1.1 400 Bad Request\r\n", Answer::Garbled, ""},
        {std::string("o\0k\n", 4), Answer::Garbled, ""},
        {tooLong, Answer::Garbled, ""},
        {tooLong + "\nok\n", Answer::Garbled, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        AnswerReader whole;
        EXPECT_EQ(whole.feed(c.bytes), c.answer);
        EXPECT_EQ(whole.takeRest(), c.rest);
        AnswerReader bytewise;
        for (const char b : c.bytes)
            bytewise.feed(std::string_view(&b, 1));
        // Asked of the reader itself, since the empty row never calls feed and must still be
        // Waiting.
        EXPECT_EQ(bytewise.answer(), c.answer);
        EXPECT_EQ(bytewise.takeRest(), c.rest);
    }
}

}  // namespace
}  // namespace vexmoor::relay
