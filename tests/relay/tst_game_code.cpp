/*
 * Checks that game codes are read however they are spaced or cased, that near misses are told
 * apart from other text, and that new codes survive a round trip. parseGameCode reduces text to
 * twelve bare capitals, gameCodeText puts the dashes back, and makeGameCode yields the dashed
 * form.
 */
#include "relay/GameCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace vexmoor::relay {
namespace {

struct Typed {
    const char* text;
    const char* letters;  // nullptr: not a code
    bool mistyped = false;  // not a code, but written as one: told so, not looked up
};

// The mistyped rows are three groups of four letters with at least one that codes never hold. The
// grouping matters: "ABCD-EFGH-JKLM" counts, "ABCDEFGHJKLM" does not, and neither does a code with
// a digit in it.
const Typed kTyped[] = {
    {"KHDA-RMTX-PCWE", "KHDARMTXPCWE"},
    {"khda-rmtx-pcwe", "KHDARMTXPCWE"},
    {"  kHdA rmtx\tPCWE ", "KHDARMTXPCWE"},
    {"KHDARMTXPCWE", "KHDARMTXPCWE"},
    {"K-H-D-A-R-M-T-X-P-C-W-E", "KHDARMTXPCWE"},
    {"kh da-- rmtxpc we", "KHDARMTXPCWE"},
    // Too short or too long.
    {"KHDA-RMTX-PCW", nullptr},
    {"KHDA-RMTX-PCWEA", nullptr},
    {"", nullptr},
    {"- -", nullptr},
    // Letters that codes never hold, digits, and what addresses are made of.
    {"KHDA-RMTX-PCWB", nullptr, true},
    {"ABCD-EFGH-JKLM", nullptr, true},
    {" abcd efgh\tjklm ", nullptr, true},
    {"KHDA--RMTX - PCWZ", nullptr, true},
    {"KHDA-RMTX-PCWO", nullptr, true},
    {"KHDA-RMTX-PCW0", nullptr},
    {"ABCDEFGHJKLM", nullptr},
    {"ABCD-EFGH-JKLMN", nullptr},
    {"ABCD-EFGH-JKLM-NPQR", nullptr},
    {"studeer-kamer", nullptr},
    {"KHDA.RMTX.PCWE", nullptr},
    {"KHDARMTXPCWE:1200", nullptr},
    {"keuken-pc", nullptr},
    {"192.168.1.20", nullptr},
    {"2001:db8::1", nullptr},
    {"partner.example", nullptr},
    {"KHDA\xc3\xa9RMTXPCWE", nullptr},
};

TEST(GameCode, readsWhatAPersonTypes)
{
    for (const auto& typed : kTyped) {
        SCOPED_TRACE(typed.text);
        const auto parsed = parseGameCode(typed.text);
        if (typed.letters)
            EXPECT_EQ(parsed, std::optional<std::string>(typed.letters));
        else
            EXPECT_FALSE(parsed.has_value());
        // Asked of good codes as well: one that parses must not also be called mistyped.
        EXPECT_EQ(isMistypedGameCode(typed.text), typed.mistyped);
    }
}

TEST(GameCode, aNewCodeReadsBackAndCodesDiffer)
{
    // Twelve of twenty letters: at least 40 bits.
    EXPECT_GE(kCodeLength * std::log2(double(kCodeLetters.size())), 40.0);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string code = makeGameCode();
        // Twelve letters and two dashes. It is an ASSERT because the lines below index into the
        // string.
        ASSERT_EQ(code.size(), 14u) << code;
        EXPECT_EQ(code[4], '-');
        EXPECT_EQ(code[9], '-');
        const auto letters = parseGameCode(code);
        ASSERT_TRUE(letters.has_value()) << code;
        EXPECT_EQ(gameCodeText(*letters), code);
        seen.insert(code);
    }
    // With 20^12 possible codes, evenly drawn, a repeat among 200 is a chance of about one in 200
    // billion, so a failure here points at the generator.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace vexmoor::relay
