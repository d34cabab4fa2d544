/*
 * Copies an Avahi string list into a vector, within limits on count and length.
 */
#include "lan/TxtRecord.h"

namespace vexmoor::lan {

std::vector<std::string> txtStrings(const AvahiStringList* txt)
{
    std::vector<std::string> strings;
    std::size_t read = 0;
    for (const AvahiStringList* s = txt; s && read < kTxtStringsRead; s = s->next, ++read) {
        // A string that is too long is skipped but still counts as read.
        if (s->size <= kLongestTxtString)
            strings.emplace_back(reinterpret_cast<const char*>(s->text), s->size);
    }
    return strings;
}

}  // namespace vexmoor::lan
