/*
 * Finds a program by name and starts it as a separate process, searching afresh at each launch.
 */
#include "chat/ChatLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vexmoor::chat {

QString findChatProgram(const QString& program)
{
    // A directory can have execute permission too, hence the test for a file.
    const QFileInfo local(QDir::current(), program);
    if (local.isFile() && local.isExecutable())
        return local.absoluteFilePath();
    return QStandardPaths::findExecutable(program);
}

bool launchChatProgram(const QString& program)
{
    const QString path = findChatProgram(program);
    return !path.isEmpty() && QProcess::startDetached(path, {});
}

}  // namespace vexmoor::chat
