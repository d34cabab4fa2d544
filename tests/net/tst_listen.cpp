/*
 * Exercises listenOnAll and acceptClient on real loopback sockets, with the system made to refuse
 * things on purpose. Each test starts by listening on port 0, so that the system picks a free
 * port, and then works with the port it was given. seenAs runs a whole round of connecting and
 * accepting and reduces it to one string, so a failure shows its reason in the comparison. Two
 * tests change what the system allows them: one filters system calls on a short-lived thread, the
 * other lowers the descriptor limit and restores it.
 */
#include "net/Endpoint.h"
#include "net/Listen.h"
#include "net/Lookup.h"
#include "net/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>

namespace vexmoor::net {
namespace {

Connected connectTo(const char* address, std::uint16_t port)
{
    // Needs `address` to be numeric: the result is dereferenced at once, and a host name gives an
    // empty one.
    return connectFirst(numericAddresses(address, port)->endpoints);
}

// The address the listener sees for a client of `address`.
std::string seenAs(const Listening& listening, const char* address)
{
    Connected client = connectTo(address, listening.port);
    // Checked before accepting, because a blocking accept with no client queued would hang the
    // test.
    if (!client.socket.valid())
        return "not connected: " + systemErrorText(client.error);
    Accepted accepted = acceptClient(listening.socket, Mode::Blocking);
    return accepted.socket.valid() ? addressText(accepted.peer) : "not accepted: " + systemErrorText(accepted.error);
}

TEST(ListenOnAll, TakesIPv4AndIPv6ClientsOnOnePort)
{
    const Listening listening = listenOnAll(0, 4, Mode::Blocking);
    ASSERT_TRUE(listening.socket.valid()) << listening.step << ": " << systemErrorText(listening.error);
    ASSERT_NE(listening.port, 0);
    if (localOf(listening.socket).family() != AF_INET6)
        GTEST_SKIP() << "no IPv6 here";
    EXPECT_EQ(seenAs(listening, "127.0.0.1"), "127.0.0.1");  // mapped, shown dotted
    // Port 1 is just a probe: a refusal still shows that ::1 exists, while EADDRNOTAVAIL means
    // this machine has no such address.
    if (connectTo("::1", 1).error == EADDRNOTAVAIL)
        GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(seenAs(listening, "::1"), "::1");
}

TEST(ListenOnAll, APortInUseIsTheBindsFailureNotAReasonToTryIPv4)
{
    // Stays in scope to the end of the test, which keeps the port taken while the second bind
    // tries it.
    const Listening first = listenOnAll(0, 4, Mode::Blocking);
    ASSERT_TRUE(first.socket.valid());
    const Listening second = listenOnAll(first.port, 4, Mode::NonBlocking);
    EXPECT_FALSE(second.socket.valid());
    EXPECT_EQ(second.error, EADDRINUSE);
    EXPECT_STREQ(second.step, "bind");
}

// On this thread alone, every IPv6 socket fails as on a system without
// IPv6. False where such a filter cannot be had.
bool refuseIPv6Sockets()
{
#if defined(__x86_64__)
    // Jump offsets count instructions to skip, so adding or removing one means recounting. Another
    // architecture is let through, as its call numbers differ. A call other than socket skips 3,
    // to the last ALLOW; socket(AF_INET6, ...) skips none and gets EAFNOSUPPORT; socket(AF_INET,
    // ...) skips 1, past that return.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // An unprivileged thread may not install a filter before it has set no_new_privs, so the order
    // matters.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

TEST(ListenOnAll, WithoutIPv6ListensOnIPv4Alone)
{
    bool filtered = false;
    int family = AF_UNSPEC;
    std::string seen;
    // A thread of its own, which takes the filter with it when it ends.
    std::thread([&] {
        filtered = refuseIPv6Sockets();
        if (!filtered)
            return;
        const Listening listening = listenOnAll(0, 4, Mode::Blocking);
        // On failure family stays AF_UNSPEC, so the check after the join fails and prints the step
        // and error kept in seen.
        if (!listening.socket.valid()) {
            seen = std::string(listening.step) + ": " + systemErrorText(listening.error);
            return;
        }
        family = localOf(listening.socket).family();
        seen = seenAs(listening, "127.0.0.1");
    }).join();
    if (!filtered)
        GTEST_SKIP() << "no seccomp filter to be had";
    EXPECT_EQ(family, AF_INET) << seen;
    EXPECT_EQ(seen, "127.0.0.1");
}

// Out of descriptors, accept fails while the client stays queued: the
// listener is told to back off, and takes the client once it can.
TEST(Accept, OutOfDescriptorsMeansBackOffAndTheClientWaits)
{
    Listening listening = listenOnAll(0, 4, Mode::NonBlocking);
    ASSERT_TRUE(listening.socket.valid());
    EXPECT_EQ(acceptFailure(acceptClient(listening.socket, Mode::NonBlocking).error), AcceptFailure::NoneWaiting);

    Connected client = connectTo("127.0.0.1", listening.port);
    ASSERT_TRUE(client.socket.valid());
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit none = saved;
    // Lowering the soft limit alone lets it be raised again without privilege. Open descriptors
    // keep working, but accept cannot get a new one. The limit holds for the whole process, so it
    // is restored before anything is checked.
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_NOFILE, &none);
    Accepted refused = acceptClient(listening.socket, Mode::NonBlocking);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(refused.socket.valid());
    EXPECT_EQ(refused.error, EMFILE);
    EXPECT_EQ(acceptFailure(refused.error), AcceptFailure::BackOff);

    Accepted taken = acceptClient(listening.socket, Mode::NonBlocking);
    ASSERT_TRUE(taken.socket.valid()) << systemErrorText(taken.error);
    // The matching port shows that this is the same client that could not be accepted before.
    EXPECT_EQ(taken.peer.port(), localOf(client.socket).port());
    EXPECT_EQ(acceptFailure(EINTR), AcceptFailure::TryAgain);
    EXPECT_EQ(acceptFailure(ECONNABORTED), AcceptFailure::TryAgain);
}

}  // namespace
}  // namespace vexmoor::net
