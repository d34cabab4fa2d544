// Another program's window: a plain window that takes the keyboard focus
// when it is mapped and covers the screen, as a person's next program would. Prints "shown" once
// its first frame is up, and stays until it is ended.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

namespace {

class PlainWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkGray);
        if (!shown_) {
            shown_ = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
    }

private:
    bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    PlainWindow window;
    window.setTitle(QStringLiteral("Another program"));
    // Over the whole screen, so that the program's window is out of sight:
    // a compositor need not call the player to a window in full view.
    window.showMaximized();
    window.requestActivate();
    return app.exec();
}
