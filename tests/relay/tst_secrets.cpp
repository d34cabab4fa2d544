#include "relay/Secrets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vexmoor::relay {
namespace {

bool isHex(const std::string& text, std::size_t digits)
{
    return text.size() == digits
           && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The code's key is slow on purpose; one serves the whole file.
const CodeKey& codeKey()
{
    static const CodeKey key = CodeKey::derive("KHDARMTXPCWE");
    return key;
}

TEST(Secrets, pairOnlyAHostWithAGuestOfTheSameChannel)
{
    std::set<std::string> tokens;
    std::set<Key> keys;
    for (const Channel channel : {Channel::Game, Channel::Chat}) {
        const ChannelSecrets host = channelSecrets(codeKey(), Role::Host, channel);
        const ChannelSecrets guest = channelSecrets(codeKey(), Role::Guest, channel);
        EXPECT_TRUE(isHex(host.token, 64)) << host.token;
        EXPECT_TRUE(isHex(host.side, 16)) << host.side;
        EXPECT_TRUE(isHex(guest.side, 16)) << guest.side;
        // The relay pairs sides that differ and share a token.
        EXPECT_EQ(host.token, guest.token);
        EXPECT_NE(host.side, guest.side);
        // What one sends the other reads, and each direction has its own key.
        EXPECT_EQ(host.sendKey, guest.receiveKey);
        EXPECT_EQ(guest.sendKey, host.receiveKey);
        EXPECT_NE(host.sendKey, host.receiveKey);
        tokens.insert(host.token);
        keys.insert({host.sendKey, host.receiveKey});
    }
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_EQ(keys.size(), 4u);
}

TEST(Secrets, followTheCodeAlone)
{
    const CodeKey again = CodeKey::derive("KHDARMTXPCWE");
    const CodeKey other = CodeKey::derive("KHDARMTXPCWA");
    EXPECT_EQ(again.bytes(), codeKey().bytes());
    EXPECT_NE(other.bytes(), codeKey().bytes());
    const ChannelSecrets mine = channelSecrets(codeKey(), Role::Guest, Channel::Game);
    const ChannelSecrets theirs = channelSecrets(other, Role::Guest, Channel::Game);
    EXPECT_NE(mine.token, theirs.token);
    EXPECT_NE(mine.receiveKey, theirs.receiveKey);
    // Nothing the relay sees holds the code.
    EXPECT_EQ(mine.token.find("khdarmtxpcwe"), std::string::npos);
}

}  // namespace
}  // namespace vexmoor::relay
