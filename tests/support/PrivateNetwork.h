#pragma once
// A network of the test's own: tests that bind the protocol's fixed ports or
// broadcast run in a network namespace with nothing but lo, so they meet no
// other test program and no packet can leave this machine.

#include <string>
#include <vector>

namespace testsupport {

// Moves this process into a new network namespace with lo up, the broadcast
// route 255.255.255.255 on lo, and each of loAddresses ("10.77.0.1/24") on lo.
// Needs root, or root in a user namespace as test.sh runs the suite; call it
// before any thread or socket exists. False with the reason in *why when the
// namespace or a step fails (the process then stays in its own network).
bool enterPrivateNetwork(const std::vector<std::string> &loAddresses, std::string *why);

// True when the only network interface is the loopback.
bool onlyLoopback();

} // namespace testsupport
