// A bare Qt Widgets window of the main window's size and place: the
// toolkit's own share of start-up time and memory, measured beside the
// program. With --text it also shows one line of text in the default font:
// the share that any window with words in it pays on top (fontconfig,
// FreeType, HarfBuzz and a font).
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(393, 451);
    window.move(209, 110);
    if (text) {
        auto* label = new QLabel(QStringLiteral("Luisteren..."), &window);
        label->move(8, 430);
    }
    window.show();
    return app.exec();
}
