#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace vexmoor::sound {

// Calls `due` once, right after the first window shown has painted its
// first frame, or after `noWindowMs` where no window is shown by then; never
// once disarmed. A zero timer alone would not do: it fires before the frame,
// since on X a window is first exposed a round trip after the event loop
// starts.
class FirstFrameWait : public QObject {
public:
    FirstFrameWait(int noWindowMs, std::function<void()> due);

    void disarm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopWatching();

    QTimer timer_;
    std::function<void()> due_;
};

}  // namespace vexmoor::sound
