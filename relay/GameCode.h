#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexmoor::relay {

// The code two players meet by at the relay: twelve letters, chosen at
// random from twenty that are hard to mistake for one another or for a
// digit (no B, I, L, O, S, Z), shown in three groups of four
// ("KHDA-RMTX-PCWE"). That is 51.9 bits: far more than can be tried
// against a relay while a code is in use, and still easy to read aloud.
inline constexpr std::string_view kCodeLetters = "ACDEFGHJKMNPQRTUVWXY";
inline constexpr std::size_t kCodeLength = 12;
inline constexpr std::size_t kCodeGroup = 4;

// A new code from the system's random source, in its written form.
std::string makeGameCode();

// What a person typed, read as a code: letters in either case, with any
// spaces and dashes between them. The answer is the twelve letters alone,
// in capitals; nothing if it is not a code (then it is an address: anything
// with a digit, a dot, a colon, another letter or another length).
std::optional<std::string> parseGameCode(std::string_view typed);

// Typed text written as a code is shown (three groups of four letters, apart
// by dashes or blanks) that is no code, for a letter no code holds: a code
// mistyped, which no host's name is meant to be.
bool isMistypedGameCode(std::string_view typed);

// The letters of the alphabet that no code holds, in order ("BILOSZ").
std::string lettersNoCodeHolds();

// The twelve letters written in groups, as the host is shown them.
std::string gameCodeText(std::string_view letters);

}  // namespace vexmoor::relay
