#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "chat/ChatEvents.h"
#include "game/Ports.h"

// Record what the listener asks of the window and of the feedback hooks.
struct FakeChatEvents : vexmoor::chat::ChatEvents {
    QStringList statuses;
    QStringList errors;
    int logChanges = 0;

    void setStatus(const QString& text) override { statuses << text; }
    void showError(const QString& text) override { errors << text; }
    void chatLogChanged() override { ++logChanges; }
    // A null string until the first status has come.
    QString status() const { return statuses.isEmpty() ? QString() : statuses.last(); }
};

struct FakeFeedback : vexmoor::game::Feedback {
    std::vector<std::string> linkSounds;
    std::vector<std::string> resultSounds;
    int flashes = 0;

    void playLinkSound(const std::string& name) override { linkSounds.push_back(name); }
    void playResultSound(const std::string& name) override { resultSounds.push_back(name); }
    void flashWindow() override { ++flashes; }
    // Looks through the link sounds alone; a result sound of the same name adds nothing.
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& s : linkSounds)
            n += s == name;
        return n;
    }
};
