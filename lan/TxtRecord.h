#pragma once

#include <avahi-common/strlst.h>

#include <string>
#include <vector>

namespace vexmoor::lan {

// The strings of a resolved service's TXT record, in order. Any neighbour
// writes them: each is taken at the length the record gives, whatever bytes
// it holds (NULs too, and no NUL need end it), and nothing past it is read.
std::vector<std::string> txtStrings(const AvahiStringList* txt);

}  // namespace vexmoor::lan
