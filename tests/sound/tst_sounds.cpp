/*
 * Checks the WAVE parser on images built byte by byte, and the player in front of two kinds of
 * sound output. With the fake output, the tests compare a log of requests, so which sound was
 * started, prepared or stopped shows without any audio. With the real output, they watch a process
 * that has no server or no client library, and look at its event loop and what it prints. One test
 * needs the client library not to be loaded yet, so it has to run before the others.
 */
#include "QtTestMain.h"
#include "sound/SoundPlayer.h"
#include "sound/WaveImage.h"

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>
#include <QtTest>

using vexmoor::sound::SoundOutput;
using vexmoor::sound::SoundPlayer;
using vexmoor::sound::WaveImage;
using vexmoor::sound::makePulseSoundOutput;

namespace {

// WAVE fields are little-endian on every host, so the bytes are converted rather than copied from
// memory: 0x1234 gives 34 12.
QByteArray le16(quint16 v)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(v, bytes.data());
    return bytes;
}

QByteArray le32(quint32 v)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(v, bytes.data());
    return bytes;
}

// The size field holds the body's length without padding, while an odd body is followed by one
// zero byte to keep the next chunk on an even offset. A body of "abc" gives 4 + 4 + 3 + 1 = 12
// bytes with a size field of 3.
QByteArray chunk(const QByteArray& tag, const QByteArray& body)
{
    QByteArray bytes = tag + le32(quint32(body.size())) + body;
    return body.size() % 2 ? bytes + '\0' : bytes;
}

// Builds the 16-byte body of a PCM format chunk. Block align and byte rate are derived, so they
// agree with the other fields: 2 channels of 16 bits at 8000 Hz give an align of 4 and a rate of
// 32000 bytes a second. A test that wants them to disagree has to patch the result.
QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 align = quint16(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align)
        + le16(bits);
}

// The outer size counts everything after itself, so the 4 bytes of "WAVE" are added to the chunks.
QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

// 16-bit stereo at 8000 Hz with 10 frames of silence.
QByteArray smallWave()
{
    // A frame is 4 bytes here, so 40 bytes make the 10 frames. The whole image is 12 + 24 + 48 =
    // 84 bytes, with the fmt size at offset 16 and the data tag at 36; the tests that patch or cut
    // the image rely on this layout.
    return riff(chunk("fmt ", fmtBody(1, 2, 8000, 16)) + chunk("data", QByteArray(40, '\0')));
}

// A path that does not open gives an empty array, the same as an empty file, so callers that care
// must check for it.
QByteArray readResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records what the player asks of the sound output.
class FakeOutput : public SoundOutput {
public:
    // The log is borrowed, not owned: the player takes the output over, and the test goes on
    // reading the list, which must outlive the player.
    explicit FakeOutput(QStringList* log) : log_(log) {}
    // The frame count goes into the line beside the name, so a right name paired with another
    // sound's samples fails the comparison too, as long as their lengths differ.
    void prepare(const QString& name, const WaveImage& wave) override
    {
        *log_ << QStringLiteral("prepare %1 %2").arg(name).arg(wave.frameCount());
    }
    void start(const QString& name, const WaveImage& wave) override
    {
        *log_ << QStringLiteral("start %1 %2").arg(name).arg(wave.frameCount());
    }
    void stop() override { *log_ << QStringLiteral("stop"); }

private:
    QStringList* log_;
};

// The expected count comes from the same parser the player's images go through, so the log
// comparisons tell which sound was used, not whether the parser counts rightly.
QString frames(const QString& resource)
{
    return QString::number(WaveImage::parse(readResource(resource)).frameCount());
}

// What the output is asked to do with a sound, by its name to the output.
QString startOf(const QString& name, const QString& resource)
{
    return QStringLiteral("start %1 %2").arg(name, frames(resource));
}

QString prepareOf(const QString& name, const QString& resource)
{
    return QStringLiteral("prepare %1 %2").arg(name, frames(resource));
}

// Whether this process has the sound server's client library loaded.
bool clientLibraryLoaded()
{
    // RTLD_NOLOAD only reports a library that is already in the process and never loads it, so
    // asking does not change the answer. A handle that comes back still holds a reference, hence
    // the dlclose.
    void* handle = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// A window that notes, when it paints its first frame, whether the client
// library was loaded by then.
class FirstFrame : public QWidget {
public:
    bool painted = false;
    bool libraryLoadedBefore = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Only the first paint takes the reading; a later repaint, when the library may well be
        // loaded, must not overwrite it.
        if (!painted)
            libraryLoadedBefore = clientLibraryLoaded();
        painted = true;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// What a player that finds no sound server, while it plays every sound four
// times over, does to the event loop and to stderr: the client library's
// own lines go to a file, the program's through Qt's message handler (the
// test's own handler would otherwise take them).
struct SilentRun {
    // One count per round whose queued call was run by the event loop. The defaults are those of a
    // failed run: if the setup returns early, the tests fail on this 0.
    int answered = 0;
    bool stillRunning = false;
    QByteArray libraryLines;
    QStringList messages;
};

SilentRun playWithoutServer()
{
    SilentRun run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    // The socket's path lies in a fresh, empty directory, so nothing can be listening there. It is
    // set before the player exists, so that its output cannot look for the desktop's own server
    // first.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("no-server")).toUtf8());
    QFile errors(dir.filePath("stderr"));
    if (!errors.open(QIODevice::ReadWrite))
        return run;
    // Text already buffered for stderr is written out now, or it would land in the file and be
    // taken for the library's. The redirection is done on the descriptor itself because the
    // library does not write through Qt.
    std::fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    if (savedStderr < 0)
        return run;
    ::dup2(errors.handle(), STDERR_FILENO);
    // A Qt message handler is a plain function pointer, so the lambda cannot capture and needs a
    // static list. The list is cleared because this function runs more than once in a process.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler testHandler = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });

    {
        // The inner scope destroys the player while stderr and the message handler are still
        // diverted, so whatever it prints on its way out is caught as well.
        SoundPlayer player{makePulseSoundOutput()};
        QSignalSpy started(&player, &SoundPlayer::started);
        for (int round = 0; round < 4; ++round) {
            // Each round finds no server anew: a sound asks for one at once.
            QMetaObject::invokeMethod(&player, [&run] { ++run.answered; }, Qt::QueuedConnection);
            for (const char* name : {"message", "connect", "disconnect"})
                player.playLinkSound(name);
            for (const char* name : {"GameWon", "BeepLst", "BeepDrw"})
                player.playResultSound(name);
            // Turns the event loop, which is what lets the queued call above run and gives the
            // output time to fail before the next round.
            QTest::qWait(50);
        }
        // Four rounds of three link sounds and three result sounds make 24: the player reports
        // each sound as started even though nobody can hear it.
        run.stillRunning = started.count() == 24;
    }
    qInstallMessageHandler(testHandler);
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    qunsetenv("PULSE_SERVER");

    // The redirected descriptor shares its file position with this one, so after any output the
    // position stands at the end and reading must go back to the start.
    errors.seek(0);
    run.libraryLines = errors.readAll();
    run.messages = messages;
    return run;
}

}  // namespace

// Qt Test runs the slots in the order they are declared and takes a test's rows from the slot of
// the same name ending in _data, so moving a declaration can change what a test finds loaded.
class TestSounds : public QObject {
    Q_OBJECT

private slots:
    void clientLibraryWaitsForTheFirstFrame();  // first: before anything loads the library
    void embeddedSoundsHaveTheirFormats_data();
    void embeddedSoundsHaveTheirFormats();
    void parsesChunksAroundTheData();
    void rejectsBogusImages_data();
    void rejectsBogusImages();
    void rejectsEveryTruncation();

    void muteSilencesOnlyLinkSounds();
    void resultNamesIgnoreCase_data();
    void resultNamesIgnoreCase();
    void absentSoundStopsAndPlaysNothing();
    void withoutServerGoesOnSilentlyWithOneLine();
    void withoutClientLibraryGoesOnSilentlyWithOneLine();

private:
    // Shared by all tests that use the fake output. It keeps the lines of the test before, so each
    // test clears it before comparing.
    QStringList log_;
};

// Each row's name is also the resource's file name, which the test puts into the path.
void TestSounds::embeddedSoundsHaveTheirFormats_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("ms");
    QTest::newRow("MESSAGE") << 2 << 44100 << 16 << 120;
    QTest::newRow("CONNECT") << 2 << 44100 << 16 << 2600;
    QTest::newRow("DISCONNECT") << 1 << 22255 << 8 << 150;
    QTest::newRow("GAMEWON") << 2 << 44100 << 16 << 2830;
    QTest::newRow("BEEPLST") << 2 << 44100 << 16 << 110;
    QTest::newRow("BEEPDRW") << 2 << 44100 << 16 << 90;
}

void TestSounds::embeddedSoundsHaveTheirFormats()
{
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(int, ms);
    const QByteArray image =
        readResource(QStringLiteral(":/sounds/%1.wav").arg(QTest::currentDataTag()));
    // Tells a sound missing from the program apart from one that is there but does not parse.
    QVERIFY2(!image.isEmpty(), "sound is not embedded");

    const WaveImage wave = WaveImage::parse(image);
    QVERIFY(wave.valid);
    QCOMPARE(wave.formatTag, WaveImage::PcmFormat);
    QCOMPARE(wave.channels, channels);
    QCOMPARE(wave.sampleRate, quint32(rate));
    QCOMPARE(wave.bitsPerSample, bits);
    QVERIFY2(qAbs(wave.durationMs() - ms) <= 10, qPrintable(QString::number(wave.durationMs())));
}

void TestSounds::parsesChunksAroundTheData()
{
    // An odd-sized chunk before the data is padded; one after it is ignored.
    const QByteArray image = riff(chunk("LIST", "abc") + chunk("fmt ", fmtBody(1, 1, 22255, 8))
                                  + chunk("data", QByteArray(22255, '\x80'))
                                  + chunk("junk", "zz"));
    // The data is mono at 8 bits, one byte a frame, so 22255 bytes at 22255 Hz last exactly 1000
    // ms. Its length is odd too, so the chunk after it starts behind a pad byte.
    const WaveImage wave = WaveImage::parse(image);
    QVERIFY(wave.valid);
    QCOMPARE(wave.channels, 1);
    QCOMPARE(wave.bitsPerSample, 8);
    QCOMPARE(wave.frameCount(), 22255);
    QCOMPARE(wave.durationMs(), 1000);

    // A view reads the same, and its samples are the image's own bytes.
    const WaveImage view = WaveImage::view(image);
    QVERIFY(view.valid);
    QCOMPARE(view.samples, wave.samples);
    // The samples begin 8 bytes after the tag, past the tag and the size. Equal pointers prove
    // that nothing was copied, so a view is good only while its image lives.
    QCOMPARE(view.samples.constData(), image.constData() + image.indexOf("data") + 8);
    QVERIFY(!WaveImage::view(image.left(image.indexOf("data") + 100)).valid);  // data cut short
}

void TestSounds::rejectsBogusImages_data()
{
    QTest::addColumn<QByteArray>("image");
    const QByteArray data = chunk("data", QByteArray(40, '\0'));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not RIFF") << QByteArray(smallWave()).replace(0, 4, "RIFX");
    QTest::newRow("not WAVE") << QByteArray(smallWave()).replace(8, 4, "AVI ");
    QTest::newRow("no data chunk") << riff(chunk("fmt ", fmtBody(1, 2, 8000, 16)));
    QTest::newRow("data before fmt") << riff(data + chunk("fmt ", fmtBody(1, 2, 8000, 16)));
    // Without its last 2 bytes the body lacks the bits per sample. The chunk's size says 14, so
    // the chunk itself is well formed and only its content is too short.
    QTest::newRow("short fmt") << riff(chunk("fmt ", fmtBody(1, 2, 8000, 16).left(14)) + data);
    QTest::newRow("compressed") << riff(chunk("fmt ", fmtBody(2, 2, 8000, 16)) + data);
    QTest::newRow("no channels") << riff(chunk("fmt ", fmtBody(1, 0, 8000, 16)) + data);
    QTest::newRow("no rate") << riff(chunk("fmt ", fmtBody(1, 2, 0, 16)) + data);
    QTest::newRow("odd depth") << riff(chunk("fmt ", fmtBody(1, 2, 8000, 12)) + data);
    // Block align sits at offset 12, after 2 + 2 + 4 + 4 bytes. Stereo at 16 bits needs 4, so 3
    // contradicts the other fields.
    QByteArray badAlign = fmtBody(1, 2, 8000, 16);
    badAlign.replace(12, 2, le16(3));
    QTest::newRow("bad block align") << riff(chunk("fmt ", badAlign) + data);
    // Sizes this large catch a bounds check that wraps in 32 bits. The data starts at 44, and 44 +
    // 0xffffffff would wrap to 43, which looks well inside the 84 bytes; the fmt body at 20 plus
    // 0xfffffff0 would wrap to 4.
    QByteArray huge = smallWave();
    huge.replace(huge.indexOf("data") + 4, 4, le32(0xffffffffu));
    QTest::newRow("data size beyond the image") << huge;
    QByteArray hugeFmt = smallWave();
    hugeFmt.replace(16, 4, le32(0xfffffff0u));
    QTest::newRow("fmt size beyond the image") << hugeFmt;
}

void TestSounds::rejectsBogusImages()
{
    QFETCH(QByteArray, image);
    QVERIFY(!WaveImage::parse(image).valid);
}

void TestSounds::rejectsEveryTruncation()
{
    const QByteArray image = smallWave();
    // The whole image has to pass first, or the rejections below would prove nothing. Its data
    // chunk comes last and has an even size, so there is no pad byte that could be lost without
    // harm.
    QVERIFY(WaveImage::parse(image).valid);
    for (qsizetype length = 0; length < image.size(); ++length)
        QVERIFY2(!WaveImage::parse(image.left(length)).valid, qPrintable(QString::number(length)));
}

void TestSounds::muteSilencesOnlyLinkSounds()
{
    log_.clear();
    SoundPlayer player(std::make_unique<FakeOutput>(&log_), SoundPlayer::DefaultSoundDir);
    // The output hears of all six before any is wanted.
    QCOMPARE(log_, (QStringList{prepareOf("message", ":/sounds/MESSAGE.wav"),
                                prepareOf("connect", ":/sounds/CONNECT.wav"),
                                prepareOf("disconnect", ":/sounds/DISCONNECT.wav"),
                                prepareOf("gamewon", ":/sounds/GAMEWON.wav"),
                                prepareOf("beeplst", ":/sounds/BEEPLST.wav"),
                                prepareOf("beepdrw", ":/sounds/BEEPDRW.wav")}));
    log_.clear();
    QSignalSpy started(&player, &SoundPlayer::started);
    QVERIFY(!player.muted());

    player.setMuted(true);
    player.playLinkSound("message");
    player.playLinkSound("connect");
    player.playResultSound("GameWon");
    // The two muted link sounds leave no line at all, not even a stop, while the result sound
    // starts as usual.
    QCOMPARE(log_, QStringList{startOf("gamewon", ":/sounds/GAMEWON.wav")});

    player.setMuted(false);
    player.playLinkSound("disconnect");
    QCOMPARE(log_.last(), startOf("disconnect", ":/sounds/DISCONNECT.wav"));
    // Only the result sound and the link sound after unmuting count; the muted ones were not
    // reported as started.
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.last().first().toString(), QStringLiteral("disconnect"));
}

void TestSounds::resultNamesIgnoreCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resource");
    QTest::newRow("GameWon") << "GameWon" << ":/sounds/GAMEWON.wav";
    QTest::newRow("BeepLst") << "BeepLst" << ":/sounds/BEEPLST.wav";
    QTest::newRow("BeepDrw") << "BeepDrw" << ":/sounds/BEEPDRW.wav";
    QTest::newRow("lower case") << "beepdrw" << ":/sounds/BEEPDRW.wav";
    QTest::newRow("upper case") << "GAMEWON" << ":/sounds/GAMEWON.wav";
}

void TestSounds::resultNamesIgnoreCase()
{
    QFETCH(QString, name);
    QFETCH(QString, resource);
    SoundPlayer player(std::make_unique<FakeOutput>(&log_), SoundPlayer::DefaultSoundDir);
    // Drops the prepare lines the constructor has just logged, so that only the start is compared.
    log_.clear();
    player.playResultSound(name);
    // One name per sound for the output, whatever the caller's spelling.
    QCOMPARE(log_, QStringList{startOf(name.toLower(), resource)});
}

void TestSounds::absentSoundStopsAndPlaysNothing()
{
    // Only "message" is usable here: "connect" is damaged, "disconnect" missing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::copy(":/sounds/MESSAGE.wav", dir.filePath("MESSAGE.wav")));
    QFile damaged(dir.filePath("CONNECT.wav"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // 30 bytes cannot hold the 12-byte header, a fmt chunk of 24 and the head of a data chunk. The
    // file is closed before the player is made, so that the bytes are on disk when it reads them.
    damaged.write(readResource(":/sounds/CONNECT.wav").left(30));
    damaged.close();

    log_.clear();
    SoundPlayer player(std::make_unique<FakeOutput>(&log_), dir.path());
    // Damaged and missing sounds are left out without a prepare; the copied file has the
    // resource's frame count, so the resource serves for the expected line.
    QCOMPARE(log_, QStringList{prepareOf("message", ":/sounds/MESSAGE.wav")});
    log_.clear();
    QSignalSpy started(&player, &SoundPlayer::started);
    const QString message = startOf("message", ":/sounds/MESSAGE.wav");
    // "message" is started before each absent sound, so there is something to cut off. "chat" is
    // not among the sounds the player prepares at all.
    for (const char* name : {"connect", "disconnect", "chat"}) {
        player.playLinkSound("message");
        player.playLinkSound(name);
        QCOMPARE(log_.last(), QStringLiteral("stop"));
    }
    player.playResultSound("GameWon");
    // Three pairs of start and stop, then one stop for the result sound, whose file is missing
    // too. The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(log_, (QStringList{message, "stop", message, "stop", message, "stop", "stop"}));
    QCOMPARE(started.count(), 3);
}

void TestSounds::withoutServerGoesOnSilentlyWithOneLine()
{
    const SilentRun run = playWithoutServer();
    QCOMPARE(run.answered, 4);
    QVERIFY(run.stillRunning);
    QVERIFY2(run.libraryLines.isEmpty(), run.libraryLines.constData());
    // Four rounds that each look for a server still give a single message.
    QCOMPARE(run.messages.size(), 1);
    QVERIFY2(run.messages.first().startsWith("vexmoor: no sound server ("),
             qPrintable(run.messages.first()));
}

void TestSounds::withoutClientLibraryGoesOnSilentlyWithOneLine()
{
    // ctest runs this test alone with a broken library first on the path.
    if (void* handle = dlopen("libpulse.so.0", RTLD_NOW)) {
        dlclose(handle);
        QSKIP("the client library opens here");
    }
    // Reached only where the library does not open; elsewhere the test has been skipped above.
    const SilentRun run = playWithoutServer();
    QCOMPARE(run.answered, 4);
    QVERIFY(run.stillRunning);
    QVERIFY2(run.libraryLines.isEmpty(), run.libraryLines.constData());
    QCOMPARE(run.messages.size(), 1);
    const QString& line = run.messages.first();
    QVERIFY2(line.startsWith("vexmoor: no sound server library (") && line.contains("libpulse.so.0"),
             qPrintable(line));
}

void TestSounds::clientLibraryWaitsForTheFirstFrame()
{
    // The library and what it links are a dozen libraries the window's
    // first frame must not wait for. Nothing has loaded it yet here.
    QVERIFY(!clientLibraryLoaded());
    // The player is made before the window is shown, so an output that loaded the library while
    // being built would be caught by the first frame.
    SoundPlayer player{makePulseSoundOutput()};
    FirstFrame window;
    window.resize(120, 80);
    window.show();
    QTRY_VERIFY(window.painted);
    QVERIFY(!window.libraryLoadedBefore);
    // And it comes without a sound being asked for.
    QTRY_VERIFY_WITH_TIMEOUT(clientLibraryLoaded(), 10000);
}

VEXMOOR_TEST(tst_sounds, TestSounds)
#include "tst_sounds.moc"
