#pragma once

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/sample.h>
#include <pulse/scache.h>
#include <pulse/stream.h>

#include "glue/SharedLibrary.h"

#include <string>

namespace vexmoor::sound {

// The sound server's client library, opened at run time when the first
// sound needs it: it and what it links (libsndfile and its codecs among
// them) are a dozen libraries the window's first frame has no use for, and
// a machine without them runs the program as before, only silent. The
// headers give the types; these pointers are the functions the sound
// output calls.
struct PulseLibrary {
#define VEXMOOR_PULSE_FUNCTIONS(X)                                                               \
    X(pa_context_new_with_proplist) X(pa_context_set_state_callback) X(pa_context_connect)       \
    X(pa_context_get_state) X(pa_context_errno) X(pa_context_disconnect) X(pa_context_unref)     \
    X(pa_context_play_sample_with_proplist) X(pa_context_kill_sink_input) X(pa_operation_unref) \
    X(pa_proplist_new) X(pa_proplist_sets) X(pa_proplist_free) X(pa_sample_spec_valid)          \
    X(pa_stream_new) X(pa_stream_set_state_callback) X(pa_stream_connect_upload)                \
    X(pa_stream_get_state) X(pa_stream_write) X(pa_stream_finish_upload)                        \
    X(pa_stream_disconnect) X(pa_stream_unref) X(pa_strerror)
    // get() gives the library of this process, loaded once; nullptr when
    // it cannot be had, with the reason in `why`.
    VEXMOOR_GLUE_FUNCTION_TABLE(PulseLibrary, "libpulse.so.0", VEXMOOR_PULSE_FUNCTIONS)
};

}  // namespace vexmoor::sound
