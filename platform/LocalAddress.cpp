#include "platform/LocalAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {
namespace {
std::optional<std::vector<std::string>>& overrideStore()
{
    static std::optional<std::vector<std::string>> addresses;
    return addresses;
}
} // namespace

void setLocalHostAddressesOverride(std::optional<std::vector<std::string>> addresses)
{
    overrideStore() = std::move(addresses);
}

std::vector<std::string> localHostAddresses()
{
    if (overrideStore())
        return *overrideStore();
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    // A machine that cannot list its interfaces may well be connected: answer nothing, which
    // lets a search run start, rather than the loop-back address, which refuses it.
    if (::getifaddrs(&list) != 0)
        return {};
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            addresses.emplace_back(text);
    }
    ::freeifaddrs(list);
    // Without a connected interface the machine answers for itself with the loop-back address.
    if (addresses.empty())
        addresses.emplace_back("127.0.0.1");
    return addresses;
}

} // namespace platform
