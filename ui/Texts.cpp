#include "ui/Texts.h"

namespace vexmoor::ui {

QString statusText(game::Status status, const QString& address)
{
    switch (status) {
    case game::Status::Listening: return QStringLiteral("Luisteren...");
    case game::Status::ListenFailed: return QStringLiteral("Luisteren mislukt");
    case game::Status::ConnectedTo: return QStringLiteral("Verbonden met: ") + address;
    case game::Status::InternalError: return QStringLiteral("500-Onbekende Interne Fout");
    }
    return {};
}

QString soundName(game::LinkSound sound)
{
    switch (sound) {
    case game::LinkSound::Message: return QStringLiteral("message");
    case game::LinkSound::Connect: return QStringLiteral("connect");
    case game::LinkSound::Disconnect: return QStringLiteral("disconnect");
    }
    return {};
}

QString soundName(game::ResultSound sound)
{
    switch (sound) {
    case game::ResultSound::GameWon: return QStringLiteral("GameWon");
    case game::ResultSound::BeepLst: return QStringLiteral("BeepLst");
    case game::ResultSound::BeepDrw: return QStringLiteral("BeepDrw");
    }
    return {};
}

}  // namespace vexmoor::ui
