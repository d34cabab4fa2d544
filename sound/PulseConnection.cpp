#include "sound/PulseConnection.h"

#include <QtGlobal>

#include <string>

namespace vexmoor::sound {

PulseConnection::PulseConnection(std::function<void()> ready, std::function<void()> dropping)
    : ready_(std::move(ready)), dropping_(std::move(dropping)), loop_(std::make_unique<glue::PulseMainLoop>())
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &PulseConnection::connectToServer);
}

PulseConnection::~PulseConnection()
{
    dropContext();
}

bool PulseConnection::ready() const
{
    return context_ && lib_->pa_context_get_state(context_) == PA_CONTEXT_READY;
}

void PulseConnection::connectNow()
{
    retry_.stop();
    connectToServer();
}

void PulseConnection::connectToServer()
{
    if (context_ || !openLibrary())
        return;
    pa_proplist* props = lib_->pa_proplist_new();
    lib_->pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Vexmoor");
    lib_->pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "org.vexmoor.Vexmoor");
    lib_->pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "vexmoor");
    context_ = lib_->pa_context_new_with_proplist(loop_->api(), "Vexmoor", props);
    lib_->pa_proplist_free(props);
    if (!context_) {
        retryLater();
        return;
    }
    lib_->pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
    // No autospawn: starting a server would wait for it on this thread.
    if (lib_->pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        lost(context_);
}

bool PulseConnection::openLibrary()
{
    if (lib_)
        return true;
    // Here and not before: the first connection is made after the window's
    // first frame, and the library is only needed for it.
    std::string why;
    lib_ = PulseLibrary::get(why);
    if (!lib_ && !complained_) {
        // The one line the program writes about sound; without the library
        // there is nothing to try again.
        qWarning("vexmoor: no sound server library (%s); playing without sound", why.c_str());
        complained_ = true;
    }
    return lib_;
}

void PulseConnection::lost(pa_context* context)
{
    if (!complained_) {
        // The one line the program writes about sound.
        qWarning("vexmoor: no sound server (%s); playing without sound until one appears",
                 lib_->pa_strerror(lib_->pa_context_errno(context)));
        complained_ = true;
    }
    // The library may still be inside this context; let go of it later.
    lib_->pa_context_set_state_callback(context, nullptr, nullptr);
    QMetaObject::invokeMethod(this, [this] {
        dropContext();
        retryLater();
    }, Qt::QueuedConnection);
}

void PulseConnection::onContextState(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    switch (connection->lib_->pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        connection->retryDelay_.reset();
        connection->ready_();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        connection->lost(context);
        break;
    default:
        break;
    }
}

void PulseConnection::dropContext()
{
    dropping_();
    if (context_) {
        lib_->pa_context_set_state_callback(context_, nullptr, nullptr);
        lib_->pa_context_disconnect(context_);
        lib_->pa_context_unref(context_);
        context_ = nullptr;
    }
}

void PulseConnection::retryLater()
{
    if (context_ || retry_.isActive())
        return;
    retry_.start(retryDelay_.next());
}

}  // namespace vexmoor::sound
