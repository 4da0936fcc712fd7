#include "platform/LocalAddress.h"

namespace platform {

std::vector<std::string> localHostAddresses() { return {"127.0.0.1"}; }

} // namespace platform
