#pragma once

#include "LinkTestSupport.h"
#include "ViewRecorder.h"

#include "lan/Discovery.h"
#include "link/Outbox.h"
#include "sound/SoundPlayer.h"
#include "table/GameTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexmoor::table::test {

using link::test::PeerSocket;
using link::test::TestLoop;

// A hang, not a slow machine: every wait ends as soon as its condition holds.
inline constexpr std::chrono::milliseconds kGuard{20000};

// What the table last asked of the daemon.
struct Announced {
    bool published = false;
    bool playing = false;
    std::uint16_t port = 0;
    std::string owner;
};

class RecordingDiscovery : public lan::Discovery {
public:
    explicit RecordingDiscovery(Announced& announced) : announced_(announced) {}
    bool available() const override { return true; }
    void publish(const std::string& owner, std::uint16_t port, bool playing) override
    {
        announced_ = Announced{true, playing, port, owner};
    }
    void withdraw() override { announced_.published = false; }
    std::string publishedName() const override { return {}; }
    void browse(lan::BrowseListener*) override {}

private:
    Announced& announced_;
};

// A table on ephemeral ports with its host.txt in a folder of its own, its
// view a recorder, its announcement recorded, its sounds going nowhere
// (PULSE_SERVER names no server), the event loop turned by the test.
// `adjust` changes the settings before the table is made.
struct TestTable {
    explicit TestTable(const std::function<void(TableConfig&)>& adjust = {})
    {
        TableConfig config;
        config.link.listenPort = 0;
        config.link.hostFile = hostFile();
        config.chatPort = 0;
        config.discovery = [this] { return std::make_unique<RecordingDiscovery>(announced); };
        if (adjust)
            adjust(config);
        table = std::make_unique<GameTable>(view, outbox, sounds, std::move(config));
        QObject::connect(table.get(), &GameTable::partnerLineApplied,
                         [this](const std::string& line) { lines.push_back(line); });
        QObject::connect(&sounds, &sound::SoundPlayer::started,
                         [this](const QString& name) { heard.push_back(name.toStdString()); });
        table->start();
    }
    ~TestTable()
    {
        table.reset();
        TestLoop::freeDeleted();
    }

    GameTable* operator->() { return table.get(); }
    std::string hostFile() const { return (dir.path() + QStringLiteral("/host.txt")).toStdString(); }
    bool runUntil(const std::function<bool()>& done) { return loop.runUntil(done, kGuard); }
    bool statusBecomes(game::Status status, const std::string& address = {})
    {
        return runUntil([&] { return view.statusIs(status, address); });
    }
    // A partner on the game server, once the table shows him linked.
    PeerSocket partner()
    {
        PeerSocket peer = PeerSocket::connectTo(table->gameLink().listenPort());
        if (!statusBecomes(game::Status::ConnectedTo, "127.0.0.1") || !table->linked())
            throw std::runtime_error("the partner was not taken");
        return peer;
    }
    // The partner's line, once the table has applied it.
    bool partnerSends(PeerSocket& peer, const std::string& line)
    {
        const std::size_t before = lines.size();
        peer.send(line + "\r\n");
        return runUntil([&] { return lines.size() > before; });
    }
    const ShownTable& shown() const { return *view.shown; }

    QTemporaryDir dir;
    link::Outbox outbox;
    sound::SoundPlayer sounds{sound::makePulseSoundOutput()};
    ViewRecorder view;
    Announced announced;
    TestLoop loop;
    std::vector<std::string> lines;  // the partner's lines applied, the computer's too
    std::vector<std::string> heard;  // the sounds handed to the output
    std::unique_ptr<GameTable> table;
};

// No chat program in the working directory or on the search path while it
// lives, so that opening the side chat opens the table's own.
struct NoChatProgram {
    NoChatProgram() : savedDir(QDir::currentPath()), savedPath(qgetenv("PATH"))
    {
        QDir::setCurrent(dir.path());
        qputenv("PATH", QFile::encodeName(dir.path()));
    }
    ~NoChatProgram()
    {
        QDir::setCurrent(savedDir);
        qputenv("PATH", savedPath);
    }

    QTemporaryDir dir;
    QString savedDir;
    QByteArray savedPath;
};

}  // namespace vexmoor::table::test
