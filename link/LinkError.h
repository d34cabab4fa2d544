#pragma once

#include <stdexcept>
#include <string>

namespace vexmoor::link {

// The one error type of the socket layer. It is thrown and caught on the
// same network thread (the pump); it never crosses threads.
class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's text for an errno value.
std::string systemErrorText(int error);

}  // namespace vexmoor::link
