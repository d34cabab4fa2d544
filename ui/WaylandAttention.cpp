#include "WaylandAttention.h"

#include "OnWayland.h"
#include "glue/WaylandClientLibrary.h"

#include <xdg-activation-v1-client-protocol.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cstring>

namespace vexmoor::ui {

namespace {

// The one version of the protocol there is.
constexpr uint32_t ActivationVersion = 1;

// The listeners as the protocol's headers declare them, for proxies the
// library hands back as wl_proxy.
struct RegistryListener {
    void (*global)(void*, wl_proxy*, uint32_t, const char*, uint32_t);
    void (*globalRemove)(void*, wl_proxy*, uint32_t);
};
struct TokenListener {
    void (*done)(void*, wl_proxy*, const char*);
};

// How the library takes a listener: as an array of functions.
template <typename Listener>
void (**listenerFunctions(const Listener& listener))(void)
{
    return reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener));
}

}  // namespace

void WaylandAttention::askFor(QWidget* window)
{
    if (onWayland())
        ownedBy<WaylandAttention>(window).ask();
}

WaylandAttention::WaylandAttention(QWidget* window) : QObject(window), window_(window)
{
    if (!onWayland())
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native)
        return;
    std::string why;
    wayland_ = glue::WaylandClientLibrary::get(why);
    display_ = static_cast<wl_proxy*>(native->nativeResourceForIntegration("wl_display"));
    if (!wayland_ || !display_)
        return;
    // A registry of our own: the compositor names its globals to it, the
    // activation protocol among them where it has it.
    registry_ = wayland_->wl_proxy_marshal_flags(display_, WL_DISPLAY_GET_REGISTRY, wayland_->wl_registry_interface,
                                                 wayland_->wl_proxy_get_version(display_), 0, nullptr);
    if (!registry_)
        return;
    static const RegistryListener listener{
        [](void* self, wl_proxy*, uint32_t name, const char* interface, uint32_t version) {
            static_cast<WaylandAttention*>(self)->globalAdded(name, interface, version);
        },
        [](void* self, wl_proxy*, uint32_t name) { static_cast<WaylandAttention*>(self)->globalRemoved(name); },
    };
    wayland_->wl_proxy_add_listener(registry_, listenerFunctions(listener), this);
    flush();
}

WaylandAttention::~WaylandAttention()
{
    if (!wayland_)
        return;
    if (token_)
        wayland_->wl_proxy_marshal_flags(token_, XDG_ACTIVATION_TOKEN_V1_DESTROY, nullptr,
                                         wayland_->wl_proxy_get_version(token_), WL_MARSHAL_FLAG_DESTROY);
    if (activation_)
        wayland_->wl_proxy_marshal_flags(activation_, XDG_ACTIVATION_V1_DESTROY, nullptr,
                                         wayland_->wl_proxy_get_version(activation_), WL_MARSHAL_FLAG_DESTROY);
    if (registry_)
        wayland_->wl_proxy_destroy(registry_);
    flush();
}

void WaylandAttention::ask()
{
    if (!registry_)
        return;
    if (!activation_) {
        wanted_ = true;  // asked for as soon as the protocol is bound
        return;
    }
    requestToken();
}

void WaylandAttention::globalAdded(uint32_t name, const char* interface, uint32_t version)
{
    if (activation_ || std::strcmp(interface, xdg_activation_v1_interface.name) != 0 || version < ActivationVersion)
        return;
    activation_ = wayland_->wl_proxy_marshal_flags(registry_, WL_REGISTRY_BIND, &xdg_activation_v1_interface,
                                                   ActivationVersion, 0, name, xdg_activation_v1_interface.name,
                                                   ActivationVersion, nullptr);
    activationName_ = name;
    if (activation_ && wanted_) {
        wanted_ = false;
        requestToken();
    }
}

void WaylandAttention::globalRemoved(uint32_t name)
{
    if (!activation_ || name != activationName_)
        return;
    wayland_->wl_proxy_marshal_flags(activation_, XDG_ACTIVATION_V1_DESTROY, nullptr,
                                     wayland_->wl_proxy_get_version(activation_), WL_MARSHAL_FLAG_DESTROY);
    activation_ = nullptr;
}

wl_proxy* WaylandAttention::surface() const
{
    QWidget* window = window_ ? window_->window() : nullptr;
    QWindow* handle = window ? window->windowHandle() : nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!handle || !native)
        return nullptr;
    return static_cast<wl_proxy*>(native->nativeResourceForWindow("surface", handle));
}

void WaylandAttention::requestToken()
{
    wl_proxy* surface = this->surface();
    // One token at a time: a second wish while one is on its way is the same wish.
    if (token_ || !surface)
        return;
    const uint32_t version = wayland_->wl_proxy_get_version(activation_);
    token_ = wayland_->wl_proxy_marshal_flags(activation_, XDG_ACTIVATION_V1_GET_ACTIVATION_TOKEN,
                                              &xdg_activation_token_v1_interface, version, 0, nullptr);
    if (!token_)
        return;
    static const TokenListener listener{[](void* self, wl_proxy*, const char* token) {
        static_cast<WaylandAttention*>(self)->tokenDone(token);
    }};
    wayland_->wl_proxy_add_listener(token_, listenerFunctions(listener), this);
    // No input serial: the player did nothing to ask for it, and without
    // one the compositor tells the player instead of raising the window.
    wayland_->wl_proxy_marshal_flags(token_, XDG_ACTIVATION_TOKEN_V1_SET_SURFACE, nullptr, version, 0, surface);
    wayland_->wl_proxy_marshal_flags(token_, XDG_ACTIVATION_TOKEN_V1_COMMIT, nullptr, version, 0);
    flush();
}

void WaylandAttention::tokenDone(const char* token)
{
    wayland_->wl_proxy_marshal_flags(token_, XDG_ACTIVATION_TOKEN_V1_DESTROY, nullptr,
                                     wayland_->wl_proxy_get_version(token_), WL_MARSHAL_FLAG_DESTROY);
    token_ = nullptr;
    wl_proxy* surface = this->surface();
    if (activation_ && surface)
        wayland_->wl_proxy_marshal_flags(activation_, XDG_ACTIVATION_V1_ACTIVATE, nullptr,
                                         wayland_->wl_proxy_get_version(activation_), 0, token, surface);
    flush();
}

void WaylandAttention::flush() const
{
    // Writes what fits without waiting; Qt flushes the rest before its
    // event loop next sleeps.
    if (display_)
        wayland_->wl_display_flush(reinterpret_cast<wl_display*>(display_));
}

}  // namespace vexmoor::ui
