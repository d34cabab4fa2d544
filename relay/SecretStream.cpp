/*
 * Turns plain bytes into encrypted, authenticated frames and back, using libsodium's secretstream.
 * A header of kHeaderBytes goes first, then frames, each a two-byte length, high byte first, and
 * that many encrypted bytes. The cipher state moves on with every frame, so frames must be opened
 * in the order they were sealed, with none left out. Opener keeps incomplete input in pending_
 * between calls; Failed is final, and Finished turns to Failed if more bytes follow.
 */
#include "relay/SecretStream.h"

#include "relay/Sodium.h"

namespace vexmoor::relay {

namespace {

constexpr std::size_t kAuthBytes = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr std::size_t kMaxFrame = kMaxFramePlain + kAuthBytes;
// The length travels in two bytes, so a full frame must not exceed 65535.
static_assert(kMaxFrame <= 0xffff);

}  // namespace

Sealer::Sealer(const Key& key) : header_(kHeaderBytes, '\0')
{
    requireSodium();
    crypto_secretstream_xchacha20poly1305_init_push(&state_, reinterpret_cast<unsigned char*>(header_.data()),
                                                    key.data());
}

Sealer::~Sealer()
{
    sodium_memzero(&state_, sizeof state_);
}

std::string Sealer::seal(std::string_view plain)
{
    std::string frames;
    // Empty input makes no frame at all, so an empty write cannot pass for a keepalive. One byte
    // more than kMaxFramePlain makes two frames, the second holding a single byte.
    for (std::size_t at = 0; at < plain.size(); at += kMaxFramePlain)
        frames += frame(plain.substr(at, kMaxFramePlain), crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    return frames;
}

std::string Sealer::finish()
{
    return frame({}, crypto_secretstream_xchacha20poly1305_TAG_FINAL);
}

std::string Sealer::keepAlive()
{
    return frame({}, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
}

std::string Sealer::frame(std::string_view plain, unsigned char tag)
{
    // Counts the cipher's 17 extra bytes but not the two length bytes: 300 plain bytes give 317,
    // written as 0x01 0x3d, and 319 bytes in all.
    const std::size_t length = plain.size() + kAuthBytes;
    std::string out(2 + length, '\0');
    out[0] = static_cast<char>(length >> 8);
    out[1] = static_cast<char>(length & 0xff);
    crypto_secretstream_xchacha20poly1305_push(&state_, reinterpret_cast<unsigned char*>(out.data() + 2), nullptr,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               nullptr, 0, tag);
    return out;
}

Opener::Opener(const Key& key) : key_(key)
{
    requireSodium();
}

Opener::~Opener()
{
    sodium_memzero(key_.data(), key_.size());
    sodium_memzero(&stream_, sizeof stream_);
}

Opener::State Opener::fail()
{
    // Plain text from frames opened earlier in the same feed() stays with the caller; only the
    // undecoded input is dropped.
    pending_.clear();
    sodium_memzero(&stream_, sizeof stream_);
    return state_ = State::Failed;
}

Opener::State Opener::feed(std::string_view bytes, std::string& plain)
{
    if (state_ == State::Failed)
        return state_;
    if (state_ == State::Finished)
        return bytes.empty() ? state_ : fail();
    pending_.append(bytes);
    std::size_t at = 0;
    auto data = [this](std::size_t offset) { return reinterpret_cast<const unsigned char*>(pending_.data()) + offset; };
    if (!started_) {
        if (pending_.size() < kHeaderBytes)
            return state_;
        if (crypto_secretstream_xchacha20poly1305_init_pull(&stream_, data(0), key_.data()) != 0)
            return fail();
        started_ = true;
        at = kHeaderBytes;
    }
    while (pending_.size() - at >= 2) {
        const std::size_t length = (std::size_t{data(at)[0]} << 8) | data(at)[1];
        // The lower bound keeps the subtraction below from wrapping round; the upper one refuses
        // an oversized frame before its bytes are waited for.
        if (length < kAuthBytes || length > kMaxFrame)
            return fail();
        // `at` still points to the length bytes, so they stay in pending_ and are read again when
        // more has come.
        if (pending_.size() - at - 2 < length)
            break;
        const std::size_t start = plain.size();
        plain.resize(start + length - kAuthBytes);
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&stream_, reinterpret_cast<unsigned char*>(plain.data() + start),
                                                       nullptr, &tag, data(at + 2), length, nullptr, 0)
            != 0) {
            // Takes back the room made for this frame, so the caller never sees bytes that failed
            // authentication.
            plain.resize(start);
            return fail();
        }
        if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE
            && tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            plain.resize(start);
            return fail();
        }
        at += 2 + length;
        // The final frame is empty too, so the length alone would not tell a keepalive.
        if (length == kAuthBytes && tag == crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
            heardKeepAlive_ = true;
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            state_ = State::Finished;
            const bool more = at < pending_.size();
            pending_.clear();
            return more ? fail() : state_;
        }
    }
    pending_.erase(0, at);
    return state_;
}

}  // namespace vexmoor::relay
