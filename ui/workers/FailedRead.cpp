/*
 * Marks the current controller not connected after a failed connect and resets its progress before
 * one. It keeps its file bytes unless stat reports no such file, and turns the recorded stage and
 * step into the failure text.
 */
#include "ui/workers/FailedRead.h"

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/TextCodec.h"
#include "ui/common/Logging.h"
#include "ui/texts/OperationTexts.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>

void BeginConnectProgress(JxKYRProject *project)
{
    if (JxKYRController *current = project ? project->GetCurController() : nullptr)
        current->Progress.Reset();
}

void KeepControllerFile(JxKYRProject *project, JxKYRController *controller)
{
    if (!project || !controller)
        return;
    for (const auto &item : project->GetItems()) {
        // Only the project item whose controller is this one is handled; with no match nothing
        // changes.
        if (item->controller.get() != controller)
            continue;
        const std::wstring path = KYRControllerFilePath(project->GetProjectDir(), item->id);
        struct stat st{};
        // A controller that has no file yet gets one at the next save; a
        // file that is there is what the processor last gave whole.
        if (::stat(WideToUtf8(path).c_str(), &st) != 0 && errno == ENOENT)
            return;
        try {
            // An exception from FileBytes is only logged, and keptState is left as it was.
            item->keptState = controller->FileBytes();
        } catch (const std::exception &error) {
            qCWarning(lcShell) << "controller file kept as it is:" << error.what();
        }
        return;
    }
}

QString SettleFailedConnect(JxKYRProject *project)
{
    JxKYRController *current = project ? project->GetCurController() : nullptr;
    if (!current)
        return QString();
    current->Connected = false;
    KeepControllerFile(project, current);
    int stage = STEP_OPERATION;
    uint16_t step = 0;
    float percent = 0, speed = 0;
    current->GetProgress(percent, speed, stage, step);
    return ConnectStepFailureText(stage, step);
}
