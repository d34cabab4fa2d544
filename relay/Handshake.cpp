/*
 * Writes the line that opens a relay connection and reads the one that answers it. AnswerReader
 * gathers bytes until a newline, then settles on an answer. After Ok, further bytes pile up for
 * takeRest; after a refusal they are dropped.
 */
#include "relay/Handshake.h"

#include "relay/Secrets.h"

namespace vexmoor::relay {

std::string handshakeLine(const ChannelSecrets& secrets)
{
    return "please relay " + secrets.token + " for side " + secrets.side + "\n";
}

namespace {

Answer answerOf(std::string_view line)
{
    if (line == "ok")
        return Answer::Ok;
    if (line == "bad handshake")
        return Answer::BadHandshake;
    if (line == "impatient")
        return Answer::Impatient;
    return Answer::Garbled;
}

}  // namespace

Answer AnswerReader::feed(std::string_view bytes)
{
    if (answer_ == Answer::Ok) {
        rest_.append(bytes);
        return answer_;
    }
    if (answer_ != Answer::Waiting)
        return answer_;
    const auto end = bytes.find('\n');
    // With no newline yet, one byte past the limit is still stored: line_ reaching 33 is what
    // turns the answer Garbled.
    if (end == std::string_view::npos) {
        // While waiting the line holds at most kMaxLine bytes.
        line_.append(bytes.substr(0, kMaxLine + 1 - line_.size()));
        if (line_.size() > kMaxLine)
            answer_ = Answer::Garbled;
        return answer_;
    }
    if (line_.size() + end > kMaxLine)
        return answer_ = Answer::Garbled;
    line_.append(bytes.substr(0, end));
    answer_ = answerOf(line_);
    if (answer_ == Answer::Ok)
        rest_.assign(bytes.substr(end + 1));
    return answer_;
}

}  // namespace vexmoor::relay
