#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
struct wl_proxy;

namespace vexmoor::glue {
struct WaylandClientLibrary;
}

namespace vexmoor::ui {

// Asks a Wayland compositor for the player's attention to a window, as the
// X11 window manager is asked through QApplication::alert (which does
// nothing on Wayland in Qt 6.4): through xdg-activation, a token for the
// window's surface and then its activation. A compositor that finds the
// window not focused marks it as wanting attention (GNOME's "is ready"
// notice, KDE's highlighted task) rather than raising it.
//
// Everything is asynchronous: the requests go out at once, and the
// compositor's answers come with Qt's own dispatch of the display's events
// on the UI thread. Anywhere else (X11, offscreen, a compositor without
// the protocol, no client library) it does nothing.
class WaylandAttention : public QObject {
    Q_OBJECT

public:
    // Asks for attention to `window`, through the one of this kind that
    // the window owns (made on first use).
    static void askFor(QWidget* window);

    explicit WaylandAttention(QWidget* window);
    ~WaylandAttention() override;

    void ask();

private:
    // What the compositor tells, through the library's listeners.
    void globalAdded(uint32_t name, const char* interface, uint32_t version);
    void globalRemoved(uint32_t name);
    void tokenDone(const char* token);

    wl_proxy* surface() const;
    void requestToken();
    void flush() const;

    QPointer<QWidget> window_;
    const glue::WaylandClientLibrary* wayland_ = nullptr;
    wl_proxy* display_ = nullptr;
    wl_proxy* registry_ = nullptr;
    wl_proxy* activation_ = nullptr;
    uint32_t activationName_ = 0;
    wl_proxy* token_ = nullptr;  // a token asked for and not yet given
    bool wanted_ = false;        // asked for before the compositor's protocol was bound
};

}  // namespace vexmoor::ui
