#pragma once

namespace vexmoor::relay {

// Readies libsodium once for the whole process (safe from any thread);
// throws std::runtime_error if it cannot be, which only a broken system
// (no random source) brings.
void requireSodium();

}  // namespace vexmoor::relay
