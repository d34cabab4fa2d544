#pragma once

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include "glue/SharedLibrary.h"

namespace vexmoor::wan {

// libminiupnpc (API 17), opened at run time: without it the program only
// lacks UPnP IGD.
struct MiniupnpcLibrary {
#define VEXMOOR_MINIUPNPC_FUNCTIONS(X)                                                       \
    X(upnpDiscover) X(freeUPNPDevlist) X(UPNP_GetValidIGD) X(FreeUPNPUrls)                     \
    X(UPNP_GetExternalIPAddress) X(UPNP_GetSpecificPortMappingEntry) X(UPNP_AddPortMapping)    \
    X(UPNP_AddAnyPortMapping) X(UPNP_DeletePortMapping) X(UPNP_GetFirewallStatus) X(UPNP_AddPinhole)     \
    X(UPNP_UpdatePinhole) X(UPNP_DeletePinhole)
    VEXMOOR_GLUE_FUNCTION_TABLE(MiniupnpcLibrary, "libminiupnpc.so.17", VEXMOOR_MINIUPNPC_FUNCTIONS)
};

}  // namespace vexmoor::wan
