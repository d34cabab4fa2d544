// The partner's bytes after the relay's "ok", as the encrypted stream reads
// them. Two kinds of input, chosen by the first byte's low bit:
// - arbitrary bytes: read in reads of every size without a crash, a failure
//   stays, and nothing is handed on that the sender did not seal (nobody
//   here holds the key, so nothing at all);
// - a real stream: the rest of the input sealed in frames cut where the
//   input says, which must read back whole however the reads split it, and
//   end finished; with one byte of it changed (the second bit), what reads
//   back is no more than the start of it, and it never ends finished.

#include "Chunks.h"
#include "FuzzCheck.h"
#include "relay/SecretStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using vexmoor::relay::Key;
using vexmoor::relay::Opener;
using vexmoor::relay::Sealer;

namespace {

Key fixedKey()
{
    Key key;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return key;
}

// Reads `wire` in reads of the sizes `chunks` gives; the plaintext read.
std::string readAll(Opener& opener, std::string_view wire, Chunks& chunks)
{
    std::string plain;
    bool failed = false;
    for (std::size_t at = 0; at < wire.size();) {
        const std::size_t piece = std::min(chunks.next(), wire.size() - at);
        const Opener::State state = opener.feed(wire.substr(at, piece), plain);
        FUZZ_CHECK(!failed || state == Opener::State::Failed);
        failed = state == Opener::State::Failed;
        at += piece;
    }
    return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Chunks chunks(data[0]);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    Opener opener(fixedKey());

    if ((data[0] & 1) == 0) {
        FUZZ_CHECK(readAll(opener, rest, chunks).empty());
        FUZZ_CHECK(!opener.finished());
        return 0;
    }

    Sealer sealer(fixedKey());
    std::string wire = sealer.header();
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t piece = std::min<std::size_t>(chunks.draw() % 64 + 1, rest.size() - at);
        wire += sealer.seal(rest.substr(at, piece));
        at += piece;
    }
    wire += sealer.finish();
    if ((data[0] & 2) != 0) {
        const std::size_t at = chunks.draw() % wire.size();
        wire[at] = static_cast<char>(wire[at] ^ (chunks.draw() % 255 + 1));
        const std::string plain = readAll(opener, wire, chunks);
        FUZZ_CHECK(std::string_view(rest).starts_with(plain));
        FUZZ_CHECK(!opener.finished());
        return 0;
    }
    FUZZ_CHECK(readAll(opener, wire, chunks) == rest);
    FUZZ_CHECK(opener.finished());
    return 0;
}
