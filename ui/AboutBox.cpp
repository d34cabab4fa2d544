/*
 * Builds the whole dialog in its constructor at fixed pixel positions, without layouts. The icon
 * and texts are children of the frame, so their coordinates count from the frame's corner, while
 * the OK button is placed in the dialog itself.
 */
#include "ui/AboutBox.h"
#include "ui/Texts.h"
#include "ui/Fonts.h"
#include "ui/Pictures.h"

#include "ProgramVersion.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace vexmoor::ui {

namespace {

// With no layout to size it, the label must be fitted to its text here. The parent owns it.
QLabel* label(QWidget* parent, const QString& text, int x, int y)
{
    auto* result = new QLabel(text, parent);
    result->move(x, y);
    result->adjustSize();
    return result;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(caption(Caption::AboutTitle));
    // Set before any child is made: children inherit the font, and label measures its text with
    // it.
    setFont(namedFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(298, 213);

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    // An etched edge: lowered outside, raised inside.
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setGeometry(8, 8, 281, 161);

    programIcon = new QLabel(frame);
    programIcon->setObjectName(QStringLiteral("ProgramIcon"));
    programIcon->setGeometry(8, 8, 65, 57);
    // The picture is stretched to fill 65 by 57 exactly, even if its own proportions differ.
    programIcon->setPixmap(picture(QString::fromLatin1(IconResource))
                               .scaled(65, 57, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    productName = label(frame, caption(Caption::ProductName), 88, 16);
    productName->setObjectName(QStringLiteral("ProductName"));
    version = label(frame, caption(Caption::VersionPrefix) + QString::fromLatin1(ProgramVersion), 88, 35);
    version->setObjectName(QStringLiteral("Version"));
    label(frame, caption(Caption::FreeSoftware), 8, 80);
    QLabel* credits = label(frame, caption(Caption::Thanks), 8, 99);
    credits->setWordWrap(true);
    // Replaces the one-line size that label gave, so the wrapped text has room for several lines.
    credits->setFixedSize(216, 39);

    okButton = new QPushButton(caption(Caption::Ok), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    // Centred: 111 on the left and 298 - 111 - 75 = 112 on the right.
    okButton->setGeometry(111, 180, 75, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Without a primary screen the position is left to Qt.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

}  // namespace vexmoor::ui
