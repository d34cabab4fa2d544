#pragma once

#include <string>
#include <string_view>

namespace vexmoor::relay {

struct ChannelSecrets;

// The one line a side sends the relay before anything else.
std::string handshakeLine(const ChannelSecrets& secrets);

// What the relay answered, read from its bytes as they come.
enum class Answer {
    Waiting,       // no whole line yet: the partner has not come
    Ok,            // paired: what follows is the partner's
    BadHandshake,  // the relay did not take the line
    Impatient,     // the relay saw bytes after the line before pairing
    Garbled,       // anything else: not a relay of this kind
};

// Reads the relay's one answer line. Bytes beyond "ok\n" (the partner's
// first, in the same read) are kept for the caller. Once an answer is
// known it stays; a line longer than any answer is Garbled at once, so
// whatever the network sends costs at most a few bytes.
class AnswerReader {
public:
    static constexpr std::size_t kMaxLine = 32;

    Answer feed(std::string_view bytes);
    Answer answer() const { return answer_; }
    // The partner's bytes that came after "ok\n".
    std::string takeRest() { return std::move(rest_); }

private:
    Answer answer_ = Answer::Waiting;
    std::string line_;
    std::string rest_;
};

}  // namespace vexmoor::relay
