#pragma once

#include <QWidget>

class QMenu;
class QToolButton;

namespace vexmoor::ui {

// The caption bar a window draws itself where the desktop draws none for
// it: on native Wayland under a compositor that leaves decorations to the
// client (GNOME's mutter, weston). Qt 6.4's own bar there has a minimise
// and a maximise box whatever the window's flags, and the maximise box of
// a fixed-size window does nothing. This one has what the window's bar has
// on X11: the program's icon with the window menu, the title, and the close
// box. Dragging it moves the window through the compositor.
class WindowCaption : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 30;

    // Whether the platform leaves the main window's caption bar to the program:
    // Qt's Wayland platform, except under KDE, whose compositor draws the
    // frame of Qt's windows itself (the xdg-decoration protocol), with no
    // maximise box on a fixed-size one.
    static bool drawnByProgram();

    // Lies along the top of `window`, which keeps kHeight pixels free for
    // it above its menu bar and is told to go without Qt's own bar.
    explicit WindowCaption(QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWindowMenu(const QPoint& where);

    QWidget* window_;
    QToolButton* menuButton_;
    QToolButton* closeButton_;
    QMenu* windowMenu_;
};

}  // namespace vexmoor::ui
