#pragma once

#include "glue/PulseMainLoop.h"
#include "glue/RetryDelay.h"
#include "sound/PulseLibrary.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace vexmoor::sound {

// The connection to the sound server: the client library, opened at the
// first try, and the context on PulseMainLoop. A server that cannot be
// reached, or that goes away, is tried again later, soon at first and then
// ever more rarely. Of all this the program says one line on stderr.
//
// `ready` is called when the context is ready; `dropping` just before it is
// let go of, while what hangs on it may still be let go of too.
class PulseConnection : public QObject {
public:
    PulseConnection(std::function<void()> ready, std::function<void()> dropping);
    ~PulseConnection() override;  // drops the context, `dropping` first

    // Tries to reach the server, unless there is a context already (or no
    // library to be had).
    void connectToServer();
    // The same at once, instead of at the next try.
    void connectNow();

    bool hasContext() const { return context_ != nullptr; }
    bool ready() const;
    // While there is a context: the library and the context.
    const PulseLibrary& library() const { return *lib_; }
    pa_context* context() const { return context_; }

private:
    bool openLibrary();  // false, said once, when it cannot be had
    void lost(pa_context* context);  // failed, or the server went away
    void dropContext();
    void retryLater();

    static void onContextState(pa_context* context, void* self);

    const std::function<void()> ready_;
    const std::function<void()> dropping_;
    const PulseLibrary* lib_ = nullptr;  // once the first connection is tried
    std::unique_ptr<glue::PulseMainLoop> loop_;
    pa_context* context_ = nullptr;
    QTimer retry_;
    // A sound that is wanted looks at once anyway.
    glue::RetryDelay retryDelay_{1000};
    bool complained_ = false;
};

}  // namespace vexmoor::sound
