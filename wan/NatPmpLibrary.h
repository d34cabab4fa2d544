#pragma once

#include <natpmp.h>

#include "glue/SharedLibrary.h"

namespace vexmoor::wan {

// libnatpmp, opened at run time: without it the program only lacks NAT-PMP.
struct NatPmpLibrary {
#define VEXMOOR_NATPMP_FUNCTIONS(X)                                                    \
    X(initnatpmp) X(closenatpmp) X(sendpublicaddressrequest) X(sendnewportmappingrequest) \
    X(getnatpmprequesttimeout) X(readnatpmpresponseorretry)
    VEXMOOR_GLUE_FUNCTION_TABLE(NatPmpLibrary, "libnatpmp.so.1", VEXMOOR_NATPMP_FUNCTIONS)
};

}  // namespace vexmoor::wan
