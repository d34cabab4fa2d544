#include "lan/TxtRecord.h"

namespace vexmoor::lan {

std::vector<std::string> txtStrings(const AvahiStringList* txt)
{
    std::vector<std::string> strings;
    for (const AvahiStringList* s = txt; s; s = s->next)
        strings.emplace_back(reinterpret_cast<const char*>(s->text), s->size);
    return strings;
}

}  // namespace vexmoor::lan
