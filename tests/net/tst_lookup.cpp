/*
 * Checks name lookup, connecting through a list of addresses, and error texts against the running
 * system. The expected lookup result is not written down but asked of getaddrinfo directly, so the
 * tests hold whatever localhost maps to on a machine. Both lists pass through described, which
 * drops the port and keeps family, text and order. The connection test uses Loopback for one port
 * that answers and one that refuses.
 */
#include "net/Endpoint.h"
#include "net/Listen.h"
#include "net/Lookup.h"
#include "net/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <string>
#include <utility>
#include <vector>

namespace vexmoor::net {
namespace {

// The family and text of each address, to compare lists by.
std::vector<std::pair<int, std::string>> described(const std::vector<Endpoint>& endpoints)
{
    std::vector<std::pair<int, std::string>> out;
    for (const Endpoint& e : endpoints)
        out.emplace_back(e.family(), addressText(e));
    return out;
}

// What the system itself answers, IPv4 and IPv6 only.
std::vector<std::pair<int, std::string>> systemAnswer(const char* host, int family)
{
    addrinfo hints{};
    hints.ai_family = family;
    // Without a socket type getaddrinfo lists an address once for each type, and the comparison
    // would fail on the repeats.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<Endpoint> endpoints;
    // The service "1" merely fills in a port, which described leaves out, so it need not match the
    // 1200 looked up below.
    if (::getaddrinfo(host, "1", &hints, &found) != 0)
        return {};
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // Other families are skipped before the copy, so just IPv4 and IPv6 socket addresses are
        // written into an Endpoint.
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
            continue;
        Endpoint e;
        std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
        e.size = a->ai_addrlen;
        endpoints.push_back(e);
    }
    ::freeaddrinfo(found);
    return described(endpoints);
}

TEST(Lookup, KeepsTheSystemsOrderAndNarrowsToIPv4OnRequest)
{
    const Addresses any = lookUp("localhost", 1200);
    ASSERT_FALSE(any.endpoints.empty()) << any.error;
    EXPECT_EQ(described(any.endpoints), systemAnswer("localhost", AF_UNSPEC));
    for (const Endpoint& e : any.endpoints)
        EXPECT_EQ(e.port(), 1200);

    const Addresses v4 = lookUp("localhost", 1200, Family::IPv4);
    ASSERT_FALSE(v4.endpoints.empty()) << v4.error;
    EXPECT_EQ(described(v4.endpoints), systemAnswer("localhost", AF_INET));
    for (const Endpoint& e : v4.endpoints)
        EXPECT_EQ(e.family(), AF_INET);
}

TEST(Lookup, NumericAddressesAskNoNameService)
{
    // A name is turned down even though the system could resolve it.
    EXPECT_FALSE(numericAddresses("localhost", 1024));
    const auto v6 = numericAddresses("::1", 1024);
    ASSERT_TRUE(v6);
    ASSERT_EQ(v6->endpoints.size(), 1u);
    EXPECT_EQ(v6->endpoints.front().family(), AF_INET6);
    EXPECT_EQ(v6->endpoints.front().port(), 1024);
    // A valid IPv6 address still gives nothing when IPv4 alone is asked for.
    EXPECT_FALSE(numericAddresses("::1", 1024, Family::IPv4));
}

// A listener on 127.0.0.1 and the address of a port there where nothing
// listens.
struct Loopback {
    Loopback()
    {
        listening = listenOn(at(0), 4, Mode::Blocking);
        // Bound while the first listener still holds its port, so the two ports differ. `gone`
        // ends with the constructor and just its port number is kept.
        Listening gone = listenOn(at(0), 4, Mode::Blocking);
        closedPort = gone.port;
    }
    static Endpoint at(std::uint16_t port) { return numericAddresses("127.0.0.1", port)->endpoints.front(); }

    Listening listening;
    std::uint16_t closedPort = 0;
};

TEST(ConnectFirst, TriesEachAddressInTurnAndReportsTheLastFailure)
{
    Loopback here;
    ASSERT_TRUE(here.listening.socket.valid());
    const Endpoint refusing = Loopback::at(here.closedPort);
    const Endpoint listening = Loopback::at(here.listening.port);

    // The first address refuses, the second connects, and the third must not spoil that success.
    Connected reached = connectFirst({refusing, listening, refusing});
    ASSERT_TRUE(reached.socket.valid()) << systemErrorText(reached.error);
    EXPECT_EQ(peerOf(reached.socket).port(), here.listening.port);
    Accepted accepted = acceptClient(here.listening.socket, Mode::Blocking);
    ASSERT_TRUE(accepted.socket.valid());
    EXPECT_EQ(accepted.peer.port(), localOf(reached.socket).port());

    Connected refused = connectFirst({refusing, refusing});
    EXPECT_FALSE(refused.socket.valid());
    EXPECT_EQ(refused.error, ECONNREFUSED);
    // With no address to try there is no failure to pass on, yet the error is still set, to
    // ECONNREFUSED.
    EXPECT_EQ(connectFirst({}).error, ECONNREFUSED);
}

TEST(SystemErrorText, IsTheSystemsWords)
{
    // The last number is no errno value, so it checks the wording for an unknown error, which
    // includes the number.
    const std::pair<int, const char*> cases[] = {
        {ECONNREFUSED, "Connection refused"},
        {EADDRINUSE, "Address already in use"},
        {EMFILE, "Too many open files"},
        {123456, "Unknown error 123456"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(systemErrorText(error), text);
}

}  // namespace
}  // namespace vexmoor::net
