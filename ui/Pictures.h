#pragma once

#include <QString>
#include <QPixmap>

namespace vexmoor::ui {

// One of the program's own PNG pictures (a Qt resource). Read with Qt's
// built-in PNG reader alone: a plain QPixmap or QIcon of a file first asks
// every image-format plugin whether it knows the contents, which loads
// each of them (gif, ico, jpeg, ...) into the program before its first
// frame, for pictures that are never anything but PNG.
QPixmap picture(const QString& resource);

}  // namespace vexmoor::ui
