// The one operation a worker runs, by send type.
#include "ui/workers/KYRThread.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"

#include <exception>

// Any exception, standard or not, is logged under what and becomes RC_WORKER_EXCEPTION, so the
// caller always gets a code and nothing unwinds out of the worker's run.
int RunGuarded(const WorkerOperation &operation, const char *what)
{
    try {
        return operation();
    } catch (const std::exception &error) {
        qCWarning(lcWorker) << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcWorker) << what << "failed with an unknown exception";
    }
    return RC_WORKER_EXCEPTION;
}

int RunWorkerOperation(JxKYRProject *project, JxKYRController *controller, uint16_t sendType, const QString &path)
{
    // The log label carries the send type's number, so a failure names which operation threw.
    const QByteArray what = QByteArrayLiteral("worker operation ") + QByteArray::number(sendType);
    return RunGuarded(
        [&]() -> int {
            switch (sendType) {
            // A missing project or controller yields RC_NO_INTERFACE without calling into the
            // core; a connect needs the project, the other four the controller.
            case SENDTYPE_SEARCH_DEVICES:
                return project ? project->ConnectCurKYR() : RC_NO_INTERFACE;
            case SENDTYPE_UPGRADE_FIRMWARE:
                return controller ? controller->UpgradeFirmware(QStringToWString(path)) : RC_NO_INTERFACE;
            case SENDTYPE_SET_LED_SCREEN:
                return controller ? controller->SetLEDParas() : RC_NO_INTERFACE;
            case SENDTYPE_QUERY_PARAMS:
                return controller ? controller->QueryKYRParas() : RC_NO_INTERFACE;
            case SENDTYPE_SET_PARAMS:
                return controller ? controller->SendKYRParas() : RC_NO_INTERFACE;
            // An unknown send type runs nothing and reports RC_OK.
            default:
                return RC_OK;
            }
        },
        what.constData());
}
