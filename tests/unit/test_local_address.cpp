// The local address check: the addresses of the interfaces that are up, or the loop-back
// address alone when the machine has none.
#include "platform/LocalAddress.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* PrintVariable = "LOCAL_ADDRESS_TEST_PRINT";

// The address of eth0 asked by name from the kernel, or empty when it has none or is down.
std::string eth0Address()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        return {};
    ifreq request{};
    std::snprintf(request.ifr_name, IFNAMSIZ, "eth0");
    std::string address;
    if (::ioctl(probe, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP)
        && ::ioctl(probe, SIOCGIFADDR, &request) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&request.ifr_addr)->sin_addr, text, sizeof text);
        address = text;
    }
    ::close(probe);
    return address;
}

std::string joined(const std::vector<std::string>& addresses)
{
    std::string text;
    for (const std::string& address : addresses)
        text += (text.empty() ? "" : " ") + address;
    return text;
}

TEST(LocalAddress, ConnectedMachineAnswersWithItsInterfaceAddressNotLoopBack)
{
    const std::string eth0 = eth0Address();
    if (eth0.empty())
        GTEST_SKIP() << "this machine has no eth0 with an address";
    const std::vector<std::string> addresses = platform::localHostAddresses();
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), eth0), addresses.end()) << joined(addresses);
    for (const std::string& address : addresses)
        EXPECT_NE(address.rfind("127.", 0), 0u) << address;
}

// The listing needs a socket of its own; with no descriptor left to give, it fails. The
// machine may well be connected then, so the answer is empty, which lets a run start.
TEST(LocalAddress, FailedInterfaceListingAnswersNothing)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit lowered = saved;
    lowered.rlim_cur = rlim_t(lowestFree); // every descriptor below it is taken
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    ifaddrs* list = nullptr;
    const int listing = ::getifaddrs(&list);
    const std::vector<std::string> addresses = platform::localHostAddresses();

    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    if (listing == 0)
        ::freeifaddrs(list);
    ASSERT_NE(listing, 0) << "the interface listing did not fail, so this shows nothing";
    EXPECT_TRUE(addresses.empty()) << joined(addresses);
}

// Run in a child below: prints what the lookup answers.
TEST(LocalAddress, PrintForChild)
{
    if (!std::getenv(PrintVariable))
        GTEST_SKIP() << "only run by the network namespace test";
    std::printf("ADDRESSES=[%s]\n", joined(platform::localHostAddresses()).c_str());
}

TEST(LocalAddress, MachineWithOnlyLoopBackAnswersLoopBackAlone)
{
    if (std::system("unshare -n true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no permission for a network namespace of our own";
    // In a namespace of its own the machine has only its loop-back interface. The shell's
    // /proc/self/exe would be the shell, so this program's path is resolved here.
    std::array<char, 4096> self{};
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    const std::string resolved = std::string("env ") + PrintVariable + "=1 unshare -n '" + std::string(self.data(), length)
                                 + "' --gtest_filter=LocalAddress.PrintForChild 2>&1";
    FILE* child = ::popen(resolved.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), child))
        output += buffer.data();
    ASSERT_EQ(::pclose(child), 0) << output;
    EXPECT_NE(output.find("ADDRESSES=[127.0.0.1]\n"), std::string::npos) << output;
}

} // namespace
