#pragma once

#include "ui/MainWindow.h"

#include <QTemporaryDir>

namespace vexmoor::ui::test {

// A window's settings that keep it to itself: ephemeral game and chat
// ports, and its host.txt in the test's own folder.
inline table::TableConfig privateConfig(const QTemporaryDir& dir)
{
    table::TableConfig config;
    config.link.listenPort = 0;
    config.link.hostFile = (dir.path() + QStringLiteral("/host.txt")).toStdString();
    config.chatPort = 0;
    return config;
}

}  // namespace vexmoor::ui::test
