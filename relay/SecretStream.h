#pragma once

#include "relay/Secrets.h"

#include <sodium.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vexmoor::relay {

// The bytes of one direction, encrypted and authenticated with
// crypto_secretstream (XChaCha20-Poly1305): first the stream's header,
// then frames, each a two-byte big-endian length and that many bytes of
// ciphertext. Frames are numbered by the stream itself, so a frame
// dropped, repeated, reordered or changed is found; the sender's last frame
// is marked final, so a stream cut short is told from one ended.
inline constexpr std::size_t kHeaderBytes = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
inline constexpr std::size_t kFrameOverhead = 2 + crypto_secretstream_xchacha20poly1305_ABYTES;
// The most plaintext in one frame; longer writes go as several.
inline constexpr std::size_t kMaxFramePlain = 16 * 1024;

class Sealer {
public:
    explicit Sealer(const Key& key);
    ~Sealer();
    Sealer(const Sealer&) = delete;
    Sealer& operator=(const Sealer&) = delete;

    // To be sent before anything else.
    const std::string& header() const { return header_; }
    // Frames for `plain`, in order; nothing for nothing.
    std::string seal(std::string_view plain);
    // The final frame: the sender is done.
    std::string finish();
    // A frame that holds nothing: the sender is still there. A reader
    // takes it as any frame and hands on nothing.
    std::string keepAlive();

private:
    std::string frame(std::string_view plain, unsigned char tag);

    crypto_secretstream_xchacha20poly1305_state state_{};
    std::string header_;
};

class Opener {
public:
    enum class State { Open, Finished, Failed };

    explicit Opener(const Key& key);
    ~Opener();
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    // Takes the peer's bytes as they come and appends what they hold to
    // `plain`. Any forgery, a frame too long or bytes after the final
    // frame fail the stream for good; nothing of a frame that failed is
    // handed on.
    State feed(std::string_view bytes, std::string& plain);
    State state() const { return state_; }
    // Whether a frame holding nothing has opened: the peer keeps its
    // silence short with them (Sealer::keepAlive). An older peer sends none.
    bool heardKeepAlive() const { return heardKeepAlive_; }
    // Whether the peer ended the stream itself. False when the connection
    // closed before the final frame: cut short by someone between.
    bool finished() const { return state_ == State::Finished; }

private:
    State fail();

    Key key_;
    crypto_secretstream_xchacha20poly1305_state stream_{};
    bool started_ = false;
    bool heardKeepAlive_ = false;
    State state_ = State::Open;
    std::string pending_;
};

}  // namespace vexmoor::relay
