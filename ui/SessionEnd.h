#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vexmoor::ui {

// The session ending from outside the window. SIGTERM (the desktop's
// logout, a service manager), SIGHUP (the terminal gone) and SIGINT
// (Ctrl+C) are taken into the event loop and run `end` there, once: the
// window's "Afsluiten". The handler itself only writes a byte into a pipe,
// which a socket notifier reads on the UI thread. A signal ignored when the
// program started (nohup) stays ignored.
//
// The display going away is no signal: Qt's X11 platform finds the
// connection broken, says so on stderr and calls exit(1) from inside the
// event loop, on the UI thread; nothing on the stack is unwound and no
// window is closed. `lost` runs then, from exit() (std::atexit), to do
// what needs no display: while this object lives and only on the UI thread.
class SessionEnd : public QObject {
public:
    SessionEnd(std::function<void()> end, std::function<void()> lost);
    ~SessionEnd() override;  // the signals' old handling back
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // The signals taken.
    static const int kSignals[3];

private:
    void arrived();
    static void atExit();

    std::function<void()> end_;
    std::function<void()> lost_;
    int pipe_[2] = {-1, -1};  // the handler writes into [1]
    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
};

}  // namespace vexmoor::ui
