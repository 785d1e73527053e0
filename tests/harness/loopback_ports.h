#pragma once
// TCP ports on 127.0.0.1 for the private servers of tests and benchmarks.
#include <cstddef>
#include <vector>

namespace harness {

// Free ports: bound to port 0 together, so they differ, and released for the
// server. Another program could take one meanwhile; a server that then fails
// to start is tried again on others. Throws std::runtime_error when the
// system has none.
std::vector<int> FreeLoopbackPorts(std::size_t count);

// Whether something accepts connections on 127.0.0.1:`port` now.
bool AcceptsOnLoopback(int port);

}  // namespace harness
