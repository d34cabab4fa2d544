#pragma once

#include <QProxyStyle>

namespace vexmoor::ui {

// The platform's style, except that the menu bar's overflow button draws
// its arrow from the style's built-in pixmap instead of Qt's PNG files:
// every QMenuBar asks for that icon when it is built, and reading a PNG
// through QIcon loads every image-format plugin (gif, ico, jpeg and the
// JPEG library) before the first frame. Our menus never overflow the
// window, so the button is not even shown.
class MenuBarStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace vexmoor::ui
