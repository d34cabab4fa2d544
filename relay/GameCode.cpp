/*
 * Makes game codes from random letters, reads typed ones back to bare letters, and tells a
 * mistyped code from other text. The bare letters are the form shared between the functions:
 * gameCodeText adds the dashes for display, and parseGameCode drops them again.
 */
#include "relay/GameCode.h"

#include "relay/Sodium.h"

#include <sodium.h>

namespace vexmoor::relay {

std::string makeGameCode()
{
    requireSodium();
    std::string letters;
    // randombytes_uniform picks each index without the bias a plain remainder would give.
    for (std::size_t i = 0; i < kCodeLength; ++i)
        letters += kCodeLetters[randombytes_uniform(static_cast<std::uint32_t>(kCodeLetters.size()))];
    return gameCodeText(letters);
}

std::optional<std::string> parseGameCode(std::string_view typed)
{
    std::string letters;
    for (const char c : typed) {
        if (c == ' ' || c == '-' || c == '\t')
            continue;
        // ASCII alone: the locale's idea of a capital does not count.
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        // The length is tested before appending, so one letter too many fails at once, while
        // trailing separators still pass.
        if (kCodeLetters.find(upper) == std::string_view::npos || letters.size() == kCodeLength)
            return std::nullopt;
        letters += upper;
    }
    if (letters.size() != kCodeLength)
        return std::nullopt;
    return letters;
}

bool isMistypedGameCode(std::string_view typed)
{
    if (parseGameCode(typed))
        return false;
    const auto separates = [](char c) { return c == ' ' || c == '-' || c == '\t'; };
    std::size_t groups = 0;
    std::size_t run = 0;
    for (const char c : typed) {
        if (separates(c)) {
            // An empty run comes from a leading or doubled separator and counts as no group.
            if (run != 0 && run != kCodeGroup)
                return false;
            groups += run != 0;
            run = 0;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            ++run;
        } else {
            return false;
        }
    }
    // The last group has no separator after it, so it is checked here.
    if (run != 0 && run != kCodeGroup)
        return false;
    groups += run != 0;
    return groups == kCodeLength / kCodeGroup;
}

std::string lettersNoCodeHolds()
{
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (kCodeLetters.find(c) == std::string_view::npos)
            letters += c;
    }
    return letters;
}

std::string gameCodeText(std::string_view letters)
{
    std::string text;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0 && i % kCodeGroup == 0)
            text += '-';
        text += letters[i];
    }
    return text;
}

}  // namespace vexmoor::relay
