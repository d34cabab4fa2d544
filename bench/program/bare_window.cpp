// A bare Qt Widgets window of the main window's size and place: the
// toolkit's own share of start-up time and memory, measured beside the
// program.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(393, 451);
    window.move(209, 110);
    window.show();
    return app.exec();
}
