// A game code as a person types it: whatever the input, the parser answers
// without a crash; what it takes for a code is twelve of the code's letters,
// reads the same written in groups, and the same whatever the case; a code
// is never told as a mistyped one.

#include "FuzzCheck.h"
#include "relay/GameCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using vexmoor::relay::gameCodeText;
using vexmoor::relay::isMistypedGameCode;
using vexmoor::relay::kCodeLength;
using vexmoor::relay::kCodeLetters;
using vexmoor::relay::parseGameCode;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const auto letters = parseGameCode(typed);

    // The model: only letters of the code in either case, spaces, tabs and
    // dashes, and exactly twelve letters.
    std::string model;
    bool other = false;
    for (const char c : typed) {
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (c == ' ' || c == '\t' || c == '-')
            continue;
        if (kCodeLetters.find(upper) == std::string_view::npos)
            other = true;
        model += upper;
    }
    const bool isCode = !other && model.size() == kCodeLength;
    FUZZ_CHECK(letters.has_value() == isCode);
    // Written as a code is: twelve letters in groups of four, nothing else.
    if (isMistypedGameCode(typed))
        FUZZ_CHECK(!isCode && model.size() == kCodeLength);
    if (!letters)
        return 0;
    FUZZ_CHECK(*letters == model);
    FUZZ_CHECK(parseGameCode(*letters) == letters);
    FUZZ_CHECK(parseGameCode(gameCodeText(*letters)) == letters);
    return 0;
}
