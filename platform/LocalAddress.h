#pragma once
// The addresses the machine answers for itself: the IPv4 addresses of the network
// interfaces that are up and are not loop-back, in order; "127.0.0.1" alone when there
// is none (the machine is not connected); nothing when the interface listing fails.
#include <optional>
#include <string>
#include <vector>

namespace platform {

std::vector<std::string> localHostAddresses();

// Tests answer for the machine; an empty optional goes back to the real interfaces.
void setLocalHostAddressesOverride(std::optional<std::vector<std::string>> addresses);

} // namespace platform
