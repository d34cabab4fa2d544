/*
 * Checks the about dialog from the outside: its texts and fixed size, where its parts sit, the
 * pictures built into the program, and how it closes. Each check builds a dialog of its own, so
 * none depends on what another left behind. Three of them are driven by tables: Qt Test runs the
 * function once for each row that its partner ending in _data adds, and QFETCH reads the columns
 * by name.
 */
#include "QtTestMain.h"
#include "ui/AboutBox.h"
#include "ui/Texts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using vexmoor::ui::Caption;
using vexmoor::ui::caption;
using vexmoor::ui::AboutBox;

class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void showsNameVersionAndCaptions();
    void placesItsParts_data();
    void placesItsParts();
    void picturesAreEmbedded_data();
    void picturesAreEmbedded();
    void closesWithAccepted_data();
    void closesWithAccepted();
};

void TestAboutBox::showsNameVersionAndCaptions()
{
    AboutBox box;
    QCOMPARE(box.objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(box.windowTitle(), caption(Caption::AboutTitle));
    QCOMPARE(box.productName->text(), QStringLiteral("Vexmoor"));
    QCOMPARE(box.version->text(), caption(Caption::VersionPrefix) + QStringLiteral(VEXMOOR_PROJECT_VERSION));
    QCOMPARE(box.okButton->text(), QStringLiteral("OK"));
    QVERIFY(box.okButton->isDefault());
    QCOMPARE(box.font().pixelSize(), 11);

    // Not resizable, centred on the screen.
    QCOMPARE(box.minimumSize(), QSize(298, 213));
    QCOMPARE(box.maximumSize(), QSize(298, 213));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // the frame is not known before showing: a few pixels of slack
    const QPoint offCentre =
        box.frameGeometry().center() - box.screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 4 && qAbs(offCentre.y()) <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

// Positions are relative to the parent named in the row: ProgramIcon at 8,8 inside a frame at 8,8
// lies at 16,16 in the dialog.
void TestAboutBox::placesItsParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::newRow("frame") << "frame" << "AboutBox" << QRect(8, 8, 281, 161);
    QTest::newRow("ProgramIcon") << "ProgramIcon" << "frame" << QRect(8, 8, 65, 57);
    QTest::newRow("OKButton") << "OKButton" << "AboutBox" << QRect(111, 180, 75, 25);
    // labels size to their text: only their corner is fixed
    QTest::newRow("ProductName") << "ProductName" << "frame" << QRect(88, 16, -1, -1);
    QTest::newRow("Version") << "Version" << "frame" << QRect(88, 35, -1, -1);
}

void TestAboutBox::placesItsParts()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    // The box is never shown here, so its parts must have their places as soon as it is
    // constructed.
    AboutBox box;
    const auto* widget = box.findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->pos(), place.topLeft());
    // The label rows carry a width of -1, which skips the size check for them.
    if (place.width() > 0)
        QCOMPARE(widget->size(), place.size());
    // A text label may not run past the frame's right edge: at x 88 in a frame 281 wide, it has at
    // most 193 pixels. The icon's label holds a pixmap and is left out.
    if (auto* label = qobject_cast<const QLabel*>(widget); label && label->pixmap().isNull())
        QVERIFY(label->width() <= box.frame->width() - place.x());
}

void TestAboutBox::picturesAreEmbedded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("icon") << ":/icons/vexmoor.png" << QSize(256, 256);
    QTest::newRow("small icon") << ":/icons/vexmoor_64.png" << QSize(64, 64);
    QTest::newRow("connect") << ":/icons/connect.png" << QSize(20, 20);
}

void TestAboutBox::picturesAreEmbedded()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // An image that can't be loaded has size 0 by 0, so a missing resource fails here too.
    QCOMPARE(QImage(path).size(), size);
    if (path == AboutBox::IconResource) {
        AboutBox box;
        QCOMPARE(box.programIcon->pixmap().size(), QSize(65, 57));
    }
}

void TestAboutBox::closesWithAccepted_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("OK clicked") << false;
    QTest::newRow("Enter pressed") << true;
}

void TestAboutBox::closesWithAccepted()
{
    QFETCH(bool, byKey);
    AboutBox box;
    // Unlike exec(), open() returns at once, so the test can go on to send the input itself.
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The key goes to the dialog, not the button: QDialog passes Return on to its default button.
    if (byKey)
        QTest::keyClick(&box, Qt::Key_Return);
    else
        QTest::mouseClick(box.okButton, Qt::LeftButton);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

VEXMOOR_TEST(tst_aboutbox, TestAboutBox)
#include "tst_aboutbox.moc"
