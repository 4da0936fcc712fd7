#include "core/NumberScan.h"

namespace core {

void ScanMobileNumbers(const std::vector<std::string>&, const std::string&, const std::string&, const std::string&,
                       const std::function<void(std::string_view)>&)
{
}

void ExtractMobileNumbers(SearchRunState&, NumberSink&) {}

} // namespace core
