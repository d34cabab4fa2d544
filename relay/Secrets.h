#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexmoor::relay {

// Which copy: the one that made the code, or the one it was given to.
enum class Role { Host, Guest };
// The two connections a game has over the relay, each with a token of its own.
enum class Channel { Game, Chat };

using Key = std::array<std::uint8_t, 32>;

// The root of everything derived from one code. Argon2id (crypto_pwhash)
// makes each guess at the code cost a fraction of a second and 64 MiB,
// because the relay sees the tokens: with a plain hash a relay could try
// every code behind a token offline in hours; with this it cannot within
// a game's life, nor for years after.
class CodeKey {
public:
    // Slow on purpose (about 0.1 to 0.3 s): call it off the UI thread.
    // `letters` is a parsed code (parseGameCode).
    static CodeKey derive(std::string_view letters);
    ~CodeKey();
    CodeKey(const CodeKey& other) = default;
    CodeKey& operator=(const CodeKey& other) = default;

    const Key& bytes() const { return key_; }

private:
    CodeKey() = default;
    Key key_{};
};

// What one side of one channel needs at the relay and after it: the token
// both sides of the channel name, this side's name (the host's and the
// guest's differ, so the relay pairs a host with a guest only), and a key
// for each direction, so nothing sent can be replayed back to its sender.
// All are quick subkeys of the code's key (crypto_kdf).
struct ChannelSecrets {
    std::string token;  // 64 hex digits
    std::string side;   // 16 hex digits
    Key sendKey{};
    Key receiveKey{};

    ChannelSecrets() = default;
    ChannelSecrets(const ChannelSecrets& other) = default;
    ChannelSecrets& operator=(const ChannelSecrets& other) = default;
    ~ChannelSecrets();
};

ChannelSecrets channelSecrets(const CodeKey& code, Role role, Channel channel);

}  // namespace vexmoor::relay
