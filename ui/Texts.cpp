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

QString chatText(ChatText text)
{
    switch (text) {
    case ChatText::OwnMark: return QStringLiteral("Ik: ");
    case ChatText::ReceivedMark: return QStringLiteral("Partner: ");
    case ChatText::AddressLabel: return QStringLiteral("Adres van de partner:");
    case ChatText::NoAddress: return QStringLiteral("Vul eerst het adres van de partner in.");
    case ChatText::Connecting: return QStringLiteral("Verbinden met %1...");
    case ChatText::Connected: return QStringLiteral("Verbonden met %1");
    case ChatText::CannotConnect: return QStringLiteral("Kan niet verbinden met %1: %2");
    case ChatText::RefusedHint:
        return QStringLiteral(" De partner luistert pas naar de chat als zijn chatvenster open is"
                              " of nadat hij \"Verbinding verbreken\" heeft gekozen.");
    case ChatText::Dropped:
        return QStringLiteral("Verbinding met %1 verbroken. De volgende regel verbindt opnieuw.");
    case ChatText::NotListening: return QStringLiteral("Antwoorden komen niet aan: %1");
    }
    return {};
}

}  // namespace vexmoor::ui
