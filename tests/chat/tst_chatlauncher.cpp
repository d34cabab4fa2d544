#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "QtTestMain.h"
#include "chat/ChatLauncher.h"

using vexmoor::chat::findChatProgram;
using vexmoor::chat::launchChatProgram;

namespace {

// A shell script that records its argument count in `marker`.
void writeProgram(const QString& path, const QString& marker)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The count is written under a temporary name and then renamed, so a test that sees the marker
    // cannot read it half written.
    file.write(QStringLiteral("#!/bin/sh\necho $# > '%1.tmp' && mv '%1.tmp' '%1'\n")
                   .arg(marker).toLocal8Bit());
    // Closing writes out the buffered text and matters before the start: Linux refuses to execute
    // a file still open for writing.
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}

}  // namespace

// Runs each test inside a fresh temporary directory with PATH restored.
class TestChatLauncher : public QObject {
    Q_OBJECT
    QString savedDir_;
    QByteArray savedPath_;
    std::unique_ptr<QTemporaryDir> dir_;

private slots:
    void init()
    {
        savedDir_ = QDir::currentPath();
        savedPath_ = qgetenv("PATH");
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir::setCurrent(dir_->path()));
    }
    void cleanup()
    {
        // Leaves the temporary directory before dir_.reset() deletes it, so the process does not
        // stay in a removed directory.
        QDir::setCurrent(savedDir_);
        qputenv("PATH", savedPath_);
        dir_.reset();
    }

    void startsTheProgramInTheCurrentDirectory()
    {
        const QString marker = dir_->filePath("started");
        writeProgram(dir_->filePath("chat.exe"), marker);
        QCOMPARE(findChatProgram(), dir_->filePath("chat.exe"));

        launchChatProgram();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("0"));  // no parameters
    }

    void fallsBackToTheSearchPath()
    {
        QVERIFY(QDir(dir_->path()).mkdir("bin"));
        const QString program = dir_->filePath("bin/vexmoor-test-chat");
        writeProgram(program, dir_->filePath("started"));
        // The old PATH stays behind the new entry because the script itself finds mv through it.
        qputenv("PATH", QFile::encodeName(dir_->filePath("bin")) + ':' + savedPath_);
        QCOMPARE(findChatProgram("vexmoor-test-chat"), program);

        launchChatProgram("vexmoor-test-chat");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir_->filePath("started")), 10000);
    }

    // Missing, or present but not executable: nothing starts, nothing said.
    void missingProgramDoesNothing()
    {
        QFile plain(dir_->filePath("vexmoor-test-chat"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QCOMPARE(findChatProgram("vexmoor-test-chat"), QString());
        QCOMPARE(findChatProgram("vexmoor-no-such-chat.exe"), QString());
        launchChatProgram("vexmoor-no-such-chat.exe");
        launchChatProgram("vexmoor-test-chat");
        QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"vexmoor-test-chat"});
    }
};

VEXMOOR_TEST_GUILESS(tst_chatlauncher, TestChatLauncher)
#include "tst_chatlauncher.moc"
