#include "Language.h"
#include "MainWindow.h"
#include "Texts.h"
#include "MenuBarStyle.h"
#include "Pictures.h"
#include "SessionEnd.h"

#include "link/Outbox.h"
#include "sound/SoundPlayer.h"
#include "table/UsersChoices.h"
#include "wan/InternetReach.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    vexmoor::ui::installTranslations(app, vexmoor::ui::languageFromEnvironment());
    QApplication::setStyle(new vexmoor::ui::MenuBarStyle);  // the application owns it
    // Program-wide: the sounds held in memory and the one-slot outbox.
    vexmoor::sound::SoundPlayer sounds(vexmoor::sound::makePulseSoundOutput());
    vexmoor::link::Outbox outbox;

    // The title of the taskbar entry and the caption of every message box.
    QApplication::setApplicationName(vexmoor::ui::caption(vexmoor::ui::Caption::ApplicationName));
    QApplication::setWindowIcon(QIcon(vexmoor::ui::picture(QStringLiteral(":/icons/vexmoor.png"))));

    // The player's choices from the last run; the table tells the store each
    // new one.
    vexmoor::table::TableConfig config;
    vexmoor::table::takeUsersChoices(config);
    config.discovery = [] { return vexmoor::lan::makeDiscovery(vexmoor::ui::serviceName); };
    config.router = vexmoor::wan::makeHomeRouter;
    vexmoor::ui::MainWindow window(outbox, sounds, config);
    window.start();
    window.show();
    // Logout, a hang-up or Ctrl+C end the program as "Afsluiten" does; the
    // display going away as far as the program still can.
    vexmoor::ui::SessionEnd sessionEnd([&window] { window.endSession(); }, [&window] { window.displayLost(); });
    return app.exec();
}
