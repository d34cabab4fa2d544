#include "relay/Secrets.h"

#include "relay/Sodium.h"

#include <sodium.h>

#include <stdexcept>

namespace vexmoor::relay {

namespace {

// Fixed for the program: the code is random already, and the salt only
// keeps one table of guesses from serving other programs too.
constexpr char kSalt[crypto_pwhash_SALTBYTES + 1] = "vexmoor-relay-v1";
constexpr char kContext[crypto_kdf_CONTEXTBYTES + 1] = "vxrelay1";

// Subkey numbers: a block per channel, an item in it.
enum Item : std::uint64_t { TokenItem, HostSideItem, GuestSideItem, HostToGuestItem, GuestToHostItem };
constexpr std::uint64_t kItemsPerChannel = 8;

template <std::size_t N>
std::array<std::uint8_t, N> subkey(const CodeKey& code, Channel channel, Item item)
{
    static_assert(N >= crypto_kdf_BYTES_MIN && N <= crypto_kdf_BYTES_MAX);
    std::array<std::uint8_t, N> out{};
    const std::uint64_t id = static_cast<std::uint64_t>(channel) * kItemsPerChannel + item;
    crypto_kdf_derive_from_key(out.data(), out.size(), id, kContext, code.bytes().data());
    return out;
}

template <std::size_t N>
std::string hexOf(const std::array<std::uint8_t, N>& bytes, std::size_t count)
{
    std::string hex(count * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), count);
    hex.pop_back();
    return hex;
}

}  // namespace

CodeKey CodeKey::derive(std::string_view letters)
{
    requireSodium();
    CodeKey code;
    if (crypto_pwhash(code.key_.data(), code.key_.size(), letters.data(), letters.size(),
                      reinterpret_cast<const unsigned char*>(kSalt), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                      crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("not enough memory to derive the code's key");
    return code;
}

CodeKey::~CodeKey()
{
    sodium_memzero(key_.data(), key_.size());
}

ChannelSecrets::~ChannelSecrets()
{
    sodium_memzero(sendKey.data(), sendKey.size());
    sodium_memzero(receiveKey.data(), receiveKey.size());
}

ChannelSecrets channelSecrets(const CodeKey& code, Role role, Channel channel)
{
    const bool host = role == Role::Host;
    ChannelSecrets secrets;
    secrets.token = hexOf(subkey<32>(code, channel, TokenItem), 32);
    // A subkey is at least 16 bytes; the side is the first 8 of one.
    secrets.side = hexOf(subkey<16>(code, channel, host ? HostSideItem : GuestSideItem), 8);
    secrets.sendKey = subkey<32>(code, channel, host ? HostToGuestItem : GuestToHostItem);
    secrets.receiveKey = subkey<32>(code, channel, host ? GuestToHostItem : HostToGuestItem);
    return secrets;
}

}  // namespace vexmoor::relay
