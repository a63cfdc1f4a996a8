/*
 * Puts the calling process into a network namespace of its own and prepares its loopback for
 * tests. enterPrivateNetwork unshares the network, brings lo up, routes the limited broadcast
 * address to lo and adds each given address, every step through the ip command run by std::system.
 * onlyLoopback checks afterwards that lo is the sole interface. Any failing step stops at once and
 * leaves a reason in *why when why is non-null.
 */
#include "support/PrivateNetwork.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool run(const std::string &command, std::string *why)
{
    // Output is silenced so a failing step shows up only through the returned reason.
    const std::string quiet = command + " >/dev/null 2>&1";
    if (std::system(quiet.c_str()) == 0)
        return true;
    if (why)
        *why = "\"" + command + "\" failed";
    return false;
}

} // namespace

bool enterPrivateNetwork(const std::vector<std::string> &loAddresses, std::string *why)
{
    if (::unshare(CLONE_NEWNET) != 0) {
        if (why)
            *why = std::string("no network namespace of our own (") + std::strerror(errno) +
                   "); run the suite through test.sh or as root";
        return false;
    }
    if (!run("ip link set lo up", why) || !run("ip route add 255.255.255.255/32 dev lo", why))
        return false;
    for (const std::string &address : loAddresses)
        if (!run("ip addr add " + address + " dev lo", why))
            return false;
    return true;
}

bool onlyLoopback()
{
    struct if_nameindex *names = ::if_nameindex();
    if (!names)
        return false;
    bool loopbackOnly = true;
    for (struct if_nameindex *n = names; n->if_index != 0 || n->if_name != nullptr; ++n)
        if (std::string(n->if_name) != "lo")
            loopbackOnly = false;
    ::if_freenameindex(names);
    return loopbackOnly;
}

} // namespace testsupport
