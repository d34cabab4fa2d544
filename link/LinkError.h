#pragma once

#include <stdexcept>
#include <string>

namespace vexmoor::link {

// The one error type of the socket layer. It is caught on the thread that
// throws it and never crosses threads: on a network thread by the pump's
// loop, on the UI thread by TcpServer::activate(), which reports it as the
// reason listening failed.
class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vexmoor::link
