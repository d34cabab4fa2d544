#pragma once

#include <QFont>
#include <QString>

namespace vexmoor::ui {

// A font the window was drawn for (Tahoma, MS Sans Serif), falling back to
// sans fonts of similar width: Liberation Sans keeps the labels from
// running into each other where the named font is missing.
inline QFont namedFont(const QString& family, int pixelSize)
{
    QFont font;
    font.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace vexmoor::ui
