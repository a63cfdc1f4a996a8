#include "ui/common/Logging.h"

#include "Protocol/Common/DebugLog.h"

#include <QString>

// Warnings and above by default: debug and info only when a rule turns them on.
Q_LOGGING_CATEGORY(lcShell, "kyr.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWorker, "kyr.worker", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCanvas, "kyr.canvas", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDialogs, "kyr.dialogs", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCore, "kyr.core", QtWarningMsg)

namespace {

void CoreLine(const std::string &line)
{
    qCDebug(lcCore).noquote() << QString::fromStdString(line);
}

} // namespace

void InstallCoreLogging()
{
    SetDebugSink(&CoreLine);
}
