#pragma once

#include <avahi-common/strlst.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vexmoor::lan {

// Of a TXT record only "state=playing" matters: a few short strings are
// read, however many or long the neighbour's are.
inline constexpr std::size_t kTxtStringsRead = 16;
inline constexpr std::size_t kLongestTxtString = 64;

// The strings of a resolved service's TXT record, in order: of the first
// kTxtStringsRead, those no longer than kLongestTxtString. Any neighbour
// writes them: each is taken at the length the record gives, whatever bytes
// it holds (NULs too, and no NUL need end it), and nothing past it is read.
std::vector<std::string> txtStrings(const AvahiStringList* txt);

}  // namespace vexmoor::lan
