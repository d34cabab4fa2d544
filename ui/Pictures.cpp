/*
 * Decodes a PNG resource into a pixmap, which is null when reading fails.
 */
#include "ui/Pictures.h"

#include <QImageReader>

namespace vexmoor::ui {

QPixmap picture(const QString& resource)
{
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}  // namespace vexmoor::ui
