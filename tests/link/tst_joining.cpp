#include "FileKinds.h"
#include "LinkFixture.h"
#include "link/HostFile.h"
#include "net/Listen.h"
#include "net/Lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vexmoor::link {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened also reads as "",
// so a comparison with "" does not prove that the file exists.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Joining = LinkFixture;

TEST_F(Joining, StopsListeningAsksConnectsAndPumps)
{
    link().listen();
    outbox.post("7");  // discarded: a new link starts clean
    const std::size_t before = window.calls.size();
    PeerSocket h = join();

    // The first "listen:0" comes before the question, so listening has ended even if the user then
    // cancels. The second closes the connect effects, after "sound:connect".
    EXPECT_EQ(window.since(before), (Calls{"listen:0", "ask:", "status:Connecting 127.0.0.1",
                                           "status:ConnectedTo 127.0.0.1", "sound:connect", "listen:0"}));
    EXPECT_FALSE(link().serverActive());
    EXPECT_FALSE(link().hosting());
    EXPECT_FALSE(link().connecting());
    ASSERT_TRUE(link().joinedLink());
    EXPECT_EQ(fileText(hostFile), "127.0.0.1");
    EXPECT_EQ(h.receive(1, 50ms), "") << "the message posted before was sent";

    h.send("5\r\n");
    EXPECT_TRUE(runUntilSeen("line:5"));
    EXPECT_EQ(match.board().text(5), " O");
    match.playOwnMove(1);
    EXPECT_EQ(h.receive(3), "1\r\n");
}

TEST_F(Joining, CancelOffersTheFirstLineOfHostFileAndLeavesNothingListening)
{
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the link reads it.
        std::ofstream(hostFile, std::ios::binary) << "partner.example\r\nmore text";
    }
    // No value means the question was cancelled, which leaves the host file untouched. An empty
    // string is a different answer: it still connects.
    window.answer = std::nullopt;
    link().listen();
    link().connectToPartner();
    EXPECT_TRUE(window.saw("ask:partner.example"));
    EXPECT_FALSE(window.saw("status:ConnectedTo partner.example"));
    EXPECT_FALSE(link().serverActive());
    EXPECT_FALSE(link().clientConnected());
    EXPECT_EQ(fileText(hostFile), "partner.example\r\nmore text");
    EXPECT_FALSE(host.accept(50ms));
}

TEST_F(Joining, EmptyAddressUsesTheLastHostAndEmptiesHostFile)
{
    {
        std::ofstream(hostFile, std::ios::binary) << "127.0.0.1";
    }
    window.answer = "";
    PeerSocket h = join();
    EXPECT_TRUE(window.saw("ask:127.0.0.1"));
    EXPECT_TRUE(window.saw("status:ConnectedTo 127.0.0.1"));
    EXPECT_EQ(fileText(hostFile), "");
}

// Nothing is decided inside the call: the attempt's outcome comes from
// the event loop.
TEST_F(Joining, RefusedConnectIsToldFromTheEventLoop)
{
    connectPort = closedPort();
    link().connectToPartner();
    EXPECT_EQ(window.calls, (Calls{"listen:0", "ask:", "status:Connecting 127.0.0.1"}));
    EXPECT_TRUE(link().connecting());
    ASSERT_TRUE(runUntilSeen("problem:CannotConnect Connection refused"));
    // Skips the three calls already compared above, so this holds only what the event loop added.
    EXPECT_EQ(window.since(3), (Calls{"status:Listening", "problem:CannotConnect Connection refused"}));
    EXPECT_FALSE(link().connecting());
    EXPECT_FALSE(link().clientConnected());
    EXPECT_FALSE(link().joinedLink());
}

// A host that never answers: the attempt ends at its bound, the event
// loop going on meanwhile.
TEST_F(Joining, SilentHostTimesOutAtTheBound)
{
    SilentPort silent;
    connectPort = silent.port();
    link().setConnectBound(1500ms);
    link().connectToPartner();
    // The 30 seconds only keep a hanging test from running forever. The attempt should end through
    // its own bound of 1500 ms, which the "timed out" text below confirms.
    ASSERT_TRUE(ui.runUntil([&] { return !link().connecting(); }, 30s));
    EXPECT_EQ(window.calls, (Calls{"listen:0", "ask:", "status:Connecting 127.0.0.1", "status:Listening",
                                   "problem:CannotConnect Connection timed out"}));
}

// One way to give up an attempt that is still under way, with the window calls it must cause
// before it returns.
struct Abandon {
    const char* name;
    std::function<void(GameLink&)> action;
    Calls effects;  // at once; "%u" stands for the plain host's port
};
void PrintTo(const Abandon& c, std::ostream* os) { *os << c.name; }

class JoiningAbandoned : public Joining, public ::testing::WithParamInterface<Abandon> {};

// An attempt abandoned says so at once and nothing more later, not even
// once its bound has run out.
TEST_P(JoiningAbandoned, SaysListeningAndNothingMore)
{
    const Abandon& c = GetParam();
    SilentPort silent;
    connectPort = silent.port();
    link().setConnectBound(1000ms);
    link().connectToPartner();
    ASSERT_TRUE(link().connecting());
    // Set only after the first attempt has begun, so that one still goes to the silent port. Of
    // the three actions only ConnectAgain asks again and picks this address up.
    window.answer = "127.0.0.1:" + std::to_string(host.port());  // for the connect that abandons it
    const std::size_t before = window.calls.size();
    c.action(link());
    // The parameter is const and the port is known only at run time, so the marks are filled in on
    // a copy.
    Calls effects = c.effects;
    for (std::string& call : effects)
        if (const auto mark = call.find("%u"); mark != std::string::npos)
            call.replace(mark, 2, std::to_string(host.port()));
    EXPECT_EQ(window.since(before), effects);
    // Well past the 1000 ms bound, so a timeout still pending from the abandoned attempt would
    // show up in the calls compared next.
    ui.runFor(2500ms);
    // Starts behind the immediate effects. For ConnectAgain, three calls came before the action
    // and four during it, so this begins at index 7.
    Calls later = window.since(before + effects.size());
    if (c.name == std::string("ConnectAgain")) {
        EXPECT_EQ(later, (Calls{"status:ConnectedTo " + *window.answer, "sound:connect", "listen:0"}));
        EXPECT_TRUE(host.accept());
    } else {
        EXPECT_EQ(later, Calls{});
        EXPECT_FALSE(link().connecting());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoiningAbandoned,
    ::testing::Values(
        Abandon{"Listen", [](GameLink& l) { l.listen(); }, {"status:Listening", "status:Listening", "listen:1"}},
        Abandon{"BreakLink", [](GameLink& l) { l.breakLink(); }, {"chat:1", "status:Listening", "status:Listening"}},
        Abandon{"ConnectAgain", [](GameLink& l) { l.connectToPartner(); },
                {"listen:0", "status:Listening", "ask:127.0.0.1", "status:Connecting 127.0.0.1:%u"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A typed address with the place it must lead to; the text is stored as typed, while the chat host
// is the bare address without port, brackets or spaces.
struct TypedAddress {
    const char* name;
    const char* listenOn;  // the partner's numeric loopback address
    const char* typed;     // "%u" stands for the partner's port
    bool portTyped;        // else the partner is on the default port
    const char* chatHost;  // whom the side chat talks to then
};
void PrintTo(const TypedAddress& c, std::ostream* os) { *os << c.name; }

class JoiningTyped : public Joining, public ::testing::WithParamInterface<TypedAddress> {};

// The game server sits on another port than the default, or only on IPv6:
// the typed address alone leads there.
TEST_P(JoiningTyped, ConnectsWhereTheTextSaysAndRemembersItAsTyped)
{
    const TypedAddress& c = GetParam();
    // Port 0 lets the system choose a free port; partner.port then tells which one it was.
    const auto where = net::numericAddresses(c.listenOn, 0);
    ASSERT_TRUE(where);
    const net::Listening partner = net::listenOn(where->endpoints.front(), 4, net::Mode::Blocking);
    ASSERT_TRUE(partner.socket.valid());
    // With a port in the text, the default leads to a closed port, so a link that ignored the
    // typed one would be refused. Without it, the default is the only way to the partner.
    connectPort = c.portTyped ? closedPort() : partner.port;
    std::string typed = c.typed;
    if (const auto mark = typed.find("%u"); mark != std::string::npos)
        typed.replace(mark, 2, std::to_string(partner.port));
    window.answer = typed;

    link().connectToPartner();
    ASSERT_TRUE(runUntilSeen("status:ConnectedTo " + typed)) << window.calls.back();
    const net::Accepted joined = net::acceptClient(partner.socket, net::Mode::Blocking);
    EXPECT_EQ(net::addressText(joined.peer), c.listenOn);
    EXPECT_EQ(fileText(hostFile), typed);
    EXPECT_EQ(link().partnerAddress(), c.chatHost);
    link().close();
    // With the link closed, the host has to be worked out again from the remembered text:
    // "[::1]:%u" with its port filled in must still give "::1".
    EXPECT_EQ(link().partnerAddress(), c.chatHost) << "from host.txt";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoiningTyped,
    ::testing::Values(TypedAddress{"IPv4WithPort", "127.0.0.1", "127.0.0.1:%u", true, "127.0.0.1"},
                      TypedAddress{"NameWithPort", "127.0.0.1", " localhost:%u ", true, "localhost"},
                      TypedAddress{"IPv6WithPort", "::1", "[::1]:%u", true, "::1"},
                      TypedAddress{"BareIPv6", "::1", "::1", false, "::1"},
                      TypedAddress{"BracketedIPv6", "::1", "[::1]", false, "::1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text that is no address is not looked up: the box says what is wrong
// with it, and the text is kept to be corrected.
TEST_F(Joining, TextThatIsNoAddressIsToldWhatIsWrong)
{
    std::string offered;
    const std::pair<const char*, const char*> rows[] = {
        {"127.0.0.1:0", "BadPort"},      {"10.77.0.2:99999", "BadPort"}, {"[::1", "UnclosedBracket"},
        {"[::1]x", "StrayBracket"},       {"10.77.0.256", "BadIPv4"},     {"part ner", "Blank"},
    };
    for (const auto& [typed, fault] : rows) {
        window.answer = typed;
        window.calls.clear();
        link().connectToPartner();
        EXPECT_EQ(window.calls, (Calls{"listen:0", "ask:" + offered, std::string("problem:CannotConnect typed:") + fault}))
            << typed;
        EXPECT_EQ(fileText(hostFile), typed);
        offered = typed;
    }
    const std::string tooLong(255, 'x');
    window.answer = tooLong;
    window.calls.clear();
    link().connectToPartner();
    EXPECT_EQ(window.calls.back(), "problem:CannotConnect typed:TooLong");
    EXPECT_FALSE(host.accept(50ms));
    EXPECT_EQ(link().partnerAddress(), tooLong);
}

TEST_F(Joining, HostLeavingBetweenLinesBeepsOnceAndNothingElse)
{
    PeerSocket h = join();
    h.send("5\r\n");
    // The line is sent already but the event loop has not run since, so "line:5" still counts as
    // new. It must be handed on before the close is told.
    const std::size_t before = window.calls.size();
    h.close();
    ASSERT_TRUE(runUntilSeen("beep"));
    EXPECT_EQ(window.since(before), (Calls{"line:5", "sound:message", "flash", "beep"}));
    EXPECT_FALSE(link().clientConnected());
}

class JoiningError : public Joining, public ::testing::WithParamInterface<WireFault> {};

TEST_P(JoiningError, EndsSilentlyAndClosesTheLink)
{
    PeerSocket h = join();
    const std::size_t before = window.calls.size();
    inflict(h, GetParam());
    // The host sees the link end instead of sending into a dead one.
    EXPECT_TRUE(h.sawClose());
    EXPECT_FALSE(link().clientConnected());
    // Unlike the hosting side, which reports the same faults as problems, a joiner tells its
    // window nothing.
    EXPECT_EQ(window.since(before), Calls{});
}

INSTANTIATE_TEST_SUITE_P(Cases, JoiningError,
                         ::testing::ValuesIn(wireFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostFile, ReadsTheFirstLineAndWritesNoLineBreak)
{
    const std::string path = ::testing::TempDir() + "host-file-" + std::to_string(::getpid()) + ".txt";
    EXPECT_EQ(readHostFile(path), std::nullopt);
    writeHostFile(path, "");
    EXPECT_EQ(readHostFile(path), std::nullopt) << "an empty file keeps the address";
    writeHostFile(path, "10.0.0.1");
    EXPECT_EQ(fileText(path), "10.0.0.1");
    // LF, CR LF and a lone CR each end the first line.
    for (const char* content : {"10.0.0.1\nx", "10.0.0.1\r\nx", "10.0.0.1\rx"}) {
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_EQ(readHostFile(path), "10.0.0.1") << content;
    }
    // The directory does not exist; the test passes if the call simply returns.
    writeHostFile(::testing::TempDir() + "no/such/dir/host.txt", "x");  // ignored
    ::unlink(path.c_str());
}

// Whatever lies where host.txt should be, reading it neither waits (a FIFO
// nobody writes into) nor throws (a folder) nor reads without end (/dev/zero),
// and nothing is written into it: it reads as no file and stays as it was.
TEST(HostFile, AnythingButARegularFileIsNoFileAndIsLeftAlone)
{
    const std::string path = ::testing::TempDir() + "host-kind-" + std::to_string(::getpid()) + ".txt";
    for (const auto& kind : vexmoor::test::unusableFileKinds()) {
        SCOPED_TRACE(kind.what);
        vexmoor::test::removeFileKind(path);
        ASSERT_TRUE(kind.make(path));
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        std::optional<std::string> read = "not read";
        EXPECT_TRUE(vexmoor::test::returnsInTime([&] { read = readHostFile(path); }, path));
        EXPECT_EQ(read, std::nullopt);
        if (kind.mayWrite) {
            bool written = true;
            EXPECT_TRUE(vexmoor::test::returnsInTime([&] { written = writeHostFile(path, "10.0.0.2"); }, path));
            EXPECT_FALSE(written);
        }
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    vexmoor::test::removeFileKind(path);
}

// A huge file, without a line break, is read only as far as the address
// dialog takes: 255 characters, never cut inside one.
TEST(HostFile, AHugeFileOffersWhatTheDialogTakes)
{
    const std::string path = ::testing::TempDir() + "host-huge-" + std::to_string(::getpid()) + ".txt";
    const struct {
        const char* what;
        std::string start;  // then zeros up to 100 MB
        std::string offered;
    } rows[] = {
        {"letters", std::string(300, 'x'), std::string(kMaxAddressLength, 'x')},
        {"two-byte characters", [] { std::string s; for (int i = 0; i < 300; ++i) s += "\xc3\xa9"; return s; }(),
         [] { std::string s; for (std::size_t i = 0; i < kMaxAddressLength; ++i) s += "\xc3\xa9"; return s; }()},
        {"zeros alone", "", std::string(kMaxAddressLength, '\0')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(vexmoor::test::makeSparseFile(path, row.start, 100 << 20));
        EXPECT_EQ(readHostFile(path), row.offered);
    }
    ::unlink(path.c_str());
}

// A write that fails halfway (here the file size limit, as a full disk
// would) leaves the old address whole, and no scrap of the new file beside it.
TEST(HostFile, AWriteThatFailsLeavesTheOldFileWhole)
{
    const std::string dir = ::testing::TempDir() + "host-limit-" + std::to_string(::getpid());
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/host.txt";
    ASSERT_TRUE(writeHostFile(path, "10.0.0.1"));
    {
        const vexmoor::test::FileSizeLimit limit(4);
        EXPECT_FALSE(writeHostFile(path, "partner.example"));
    }
    EXPECT_EQ(fileText(path), "10.0.0.1");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    ASSERT_TRUE(writeHostFile(path, "partner.example"));
    EXPECT_EQ(fileText(path), "partner.example");
    std::filesystem::remove_all(dir);
}

// Where host.txt cannot keep the address (a folder stands there), the
// address typed is still the one offered next, and the chat's.
TEST_F(Joining, AnAddressTheHostFileCannotKeepIsOfferedAgain)
{
    ASSERT_EQ(::mkdir(hostFile.c_str(), 0755), 0);
    window.answer = "no such partner";  // no address: nothing is dialed
    link().connectToPartner();
    EXPECT_FALSE(window.saw("ask:no such partner"));
    window.answer = std::nullopt;
    link().connectToPartner();
    EXPECT_TRUE(window.saw("ask:no such partner"));
    EXPECT_EQ(link().partnerAddress(), "no such partner");
    ::rmdir(hostFile.c_str());
}

// Two copies on loopback, on the one event loop: moves travel both ways.
TEST(TwoCopies, PlayAMoveEachWay)
{
    // Members are built in this order and destroyed in reverse, so the link goes before the
    // window, feedback and outbox it was given. The match pointer refers into the object itself,
    // so a Copy must stay where it was made.
    struct Copy {
        FakeWindow window;
        vexmoor::test::FeedbackRecorder feedback{window.calls};
        Outbox outbox;
        game::MatchController match{outbox, feedback};
        std::unique_ptr<GameLink> link;
        Copy(std::uint16_t connectPort, const std::string& file)
        {
            window.match = &match;
            link = std::make_unique<GameLink>(window, feedback, outbox, LinkConfig{0, connectPort, file});
        }
    };
    const std::string file = ::testing::TempDir() + "host-two-" + std::to_string(::getpid()) + ".txt";
    Copy host(0, file);
    host.link->listen();
    // The host listens on a port chosen by the system, so its number can be read only after
    // listen().
    Copy joiner(host.link->listenPort(), file);
    joiner.link->connectToPartner();
    TestLoop ui;
    // Either side may learn of the connection first, so both are awaited before a move is played.
    ASSERT_TRUE(ui.runUntil([&] { return host.window.saw("newGame") && joiner.link->clientConnected(); }));

    host.match.playOwnMove(5);
    ASSERT_TRUE(ui.runUntil([&] { return joiner.window.saw("line:5"); }));
    // Each copy shows the other player's moves as O, so the host's own 5 appears here as " O".
    EXPECT_EQ(joiner.match.board().text(5), " O");
    joiner.match.playOwnMove(1);
    ASSERT_TRUE(ui.runUntil([&] { return host.window.saw("line:1"); }));
    EXPECT_EQ(host.match.board().text(1), " O");
    // Both links end while the windows they report to still exist, and freeDeleted() then clears
    // what they left for later deletion.
    joiner.link.reset();
    host.link.reset();
    TestLoop::freeDeleted();
    ::unlink(file.c_str());
}

}  // namespace
}  // namespace vexmoor::link
