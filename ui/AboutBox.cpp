#include "ui/AboutBox.h"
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

QLabel* label(QWidget* parent, const QString& text, int x, int y)
{
    auto* result = new QLabel(text, parent);
    result->move(x, y);
    result->adjustSize();
    return result;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Over dit spel"));
    setFont(namedFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(298, 213);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // An etched edge: lowered outside, raised inside.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(8, 8, 281, 161);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setPixmap(picture(QString::fromLatin1(IconResource))
                               .scaled(65, 57, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    ProductName = label(Panel1, QStringLiteral("Vexmoor"), 88, 16);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = label(Panel1, QStringLiteral("Versie ") + QString::fromLatin1(ProgramVersion), 88, 35);
    Version->setObjectName(QStringLiteral("Version"));
    label(Panel1, QStringLiteral("Vrije software voor twee spelers."), 8, 80);
    QLabel* credits = label(Panel1,
        QStringLiteral("Boter, kaas en eieren over het netwerk. Met dank aan "
                       "iedereen die meespeelde en meetestte."),
        8, 99);
    credits->setWordWrap(true);
    credits->setFixedSize(216, 39);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 180, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

}  // namespace vexmoor::ui
