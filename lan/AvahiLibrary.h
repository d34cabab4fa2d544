#pragma once

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>

#include "glue/SharedLibrary.h"

#include <string>

namespace vexmoor::lan {

// The Avahi client library, opened at run time: a machine without it runs
// the program as before, only without finding partners. The headers give
// the types; these pointers are the functions the back end calls. Those of
// libavahi-common (the string lists, errors, names and the simple poll) are
// found through the client library, which depends on it.
struct AvahiLibrary {
#define VEXMOOR_AVAHI_FUNCTIONS(X)                                                                  \
    X(avahi_client_new) X(avahi_client_free) X(avahi_client_get_host_name) X(avahi_client_errno)   \
    X(avahi_entry_group_new) X(avahi_entry_group_free) X(avahi_entry_group_commit)                  \
    X(avahi_entry_group_reset) X(avahi_entry_group_is_empty) X(avahi_entry_group_add_service_strlst) \
    X(avahi_entry_group_update_service_txt_strlst) X(avahi_service_browser_new)                     \
    X(avahi_service_browser_free) X(avahi_service_resolver_new) X(avahi_service_resolver_free)      \
    X(avahi_strerror) X(avahi_alternative_service_name) X(avahi_free)                                \
    X(avahi_string_list_new_from_array) X(avahi_string_list_free)                                  \
    X(avahi_simple_poll_new) X(avahi_simple_poll_get) X(avahi_simple_poll_iterate) X(avahi_simple_poll_free)
    // get() gives the library of this process, loaded once; nullptr when
    // it cannot be had, with the reason in `why`.
    VEXMOOR_GLUE_FUNCTION_TABLE(AvahiLibrary, "libavahi-client.so.3", VEXMOOR_AVAHI_FUNCTIONS)
};

}  // namespace vexmoor::lan
