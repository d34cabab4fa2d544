#include "ChatForm.h"
#include "SoundPlayer.h"

#include "link/Outbox.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Program-wide: the sounds held in memory and the one-slot outbox.
    vexmoor::ui::SoundPlayer sounds;
    vexmoor::link::Outbox outbox;

    // The title of the taskbar entry and the caption of every message box.
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vexmoor.png")));

    vexmoor::ui::FormConfig config;
    config.discovery = vexmoor::lan::makeDiscovery;
    vexmoor::ui::TChatForm ChatForm(outbox, sounds, config);
    ChatForm.FormCreate();
    ChatForm.show();
    return app.exec();
}
