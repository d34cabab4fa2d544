#include "ChatForm.h"
#include "MenuBarStyle.h"
#include "Pictures.h"

#include "link/Outbox.h"
#include "sound/SoundPlayer.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(new vexmoor::ui::MenuBarStyle);  // the application owns it
    // Program-wide: the sounds held in memory and the one-slot outbox.
    vexmoor::sound::SoundPlayer sounds(vexmoor::sound::makePulseSoundOutput());
    vexmoor::link::Outbox outbox;

    // The title of the taskbar entry and the caption of every message box.
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setWindowIcon(QIcon(vexmoor::ui::picture(QStringLiteral(":/icons/vexmoor.png"))));

    vexmoor::ui::FormConfig config;
    config.discovery = vexmoor::lan::makeDiscovery;
    vexmoor::ui::TChatForm ChatForm(outbox, sounds, config);
    ChatForm.FormCreate();
    ChatForm.show();
    return app.exec();
}
