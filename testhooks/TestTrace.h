#pragma once

#include <string>

namespace vexmoor::testhooks {

// For the tests that drive real copies of the program: with
// VEXMOOR_TEST_TRACE set, what the player sees (the status line, the
// partners the address dialog lists) and when this copy's announcement
// went out are printed on stdout, one line each, after the monotonic
// clock's time in milliseconds. Silent otherwise.
void testTrace(const std::string& what, const std::string& text);

}  // namespace vexmoor::testhooks
