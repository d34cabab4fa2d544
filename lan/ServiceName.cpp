/*
 * Finds a human name for the user in the password database or environment, and writes and reads
 * the announcement's TXT strings.
 */
#include "lan/ServiceName.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vexmoor::lan {

std::string ownerName(const std::string& unnamed)
{
    if (const passwd* entry = getpwuid(getuid())) {
        const std::string gecos = entry->pw_gecos ? entry->pw_gecos : "";
        // Without a comma find() gives npos, and substr() then takes the whole field.
        const std::string full = gecos.substr(0, gecos.find(','));
        if (!full.empty())
            return full;
        if (entry->pw_name && *entry->pw_name)
            return entry->pw_name;
    }
    if (const char* login = std::getenv("USER"); login && *login)
        return login;
    return unnamed;
}

std::vector<std::string> txtRecords(bool playing)
{
    return {std::string("v=") + kProtocolVersion, playing ? "state=playing" : "state=free"};
}

bool txtSaysPlaying(const std::vector<std::string>& txt)
{
    for (const std::string& entry : txt) {
        // Only an exact match counts; other strings are passed over.
        if (entry == "state=playing")
            return true;
    }
    return false;
}

}  // namespace vexmoor::lan
