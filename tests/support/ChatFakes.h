#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "chat/ChatEvents.h"
#include "support/FeedbackRecorder.h"

// Records what the listener asks of the window.
struct FakeChatEvents : vexmoor::chat::ChatEvents {
    QStringList statuses;
    QList<vexmoor::connection::SocketError> errors;
    int logChanges = 0;

    // "Listening", "ConnectedTo 10.0.0.1": the status by name, as the
    // window is asked for it.
    void setStatus(vexmoor::game::Status status, const std::string& address) override
    {
        static const char* const names[] = {"Listening", "ListenFailed", "Connecting", "ConnectedTo", "InternalError"};
        QString text = QString::fromLatin1(names[static_cast<int>(status)]);
        if (!address.empty())
            text += QLatin1Char(' ') + QString::fromStdString(address);
        statuses << text;
    }
    void showSocketError(vexmoor::connection::SocketError error) override { errors << error; }
    void chatLogChanged() override { ++logChanges; }
    QString status() const { return statuses.isEmpty() ? QString() : statuses.last(); }
};
