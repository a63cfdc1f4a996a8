// The controller's part of the project's connect: identifying the processor,
// reading its own limits, and the read that follows a successful connect.

#include "JxCore/JxKYRController.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxKYRFunc.h"

#include <algorithm>

namespace {

// The bar code is read only where the model's feature code allows it for
// this device variant.
bool modelHasBarCode(uint16_t type, uint16_t variant)
{
    const std::wstring name = GetControllerName(type, g_szDeviceFamily);
    if (name.empty() || name == L"Unknown")
        return false;
    const std::shared_ptr<const JxKYRModelCaps> model = GetModelCaps(name);
    return model && model->HasKyr && CheckEnableCode(model->Enable_BarCode, variant);
}

// Keeps the first failure of a row of steps.
void keepFirstFailure(int &result, int rc)
{
    if (result == RC_OK)
        result = rc;
}

} // namespace

int JxKYRController::QueryDeviceInfo(DeviceInfo &info, std::wstring &barCode)
{
    Connected = false;
    // No device-type check: finding the type out is what this is for.
    std::unique_ptr<JxKYRFunc> func;
    if (OpenFunc(false, func) != RC_OK)
        return RC_NO_INTERFACE;
    DeviceInfo read{};
    const int rc = func->ReadDeviceInfo(read);
    if (rc != RC_OK)
        return rc;
    info = read;
    if (modelHasBarCode(DeviceInfoType(read), DeviceInfoVariant(read))) {
        // A processor that cannot tell its bar code is still identified. A
        // stop is another matter: the operator ended the connect here, and
        // nothing may be bound or read on from it. So is a link that went
        // silent or closed: the read that would follow could only wait on
        // it again.
        std::wstring code;
        const int codeRc = func->ReadBarCode(code);
        if (codeRc == RC_OK)
            barCode = code;
        else if (codeRc == RC_OPERATION_STOPPED || IsLinkGoneResult(codeRc))
            return codeRc;
    }
    return RC_OK;
}

int JxKYRController::ReadDeviceCaps(JxKYRFunc *func)
{
    if (!func)
        return RC_NO_INTERFACE;
    const int family = GetProtocol();
    int result = RC_OK;
    // What is read is kept with the controller, so that the next start
    // builds the record this connect builds (JxKYRDeviceReport). A read that
    // fails keeps what an earlier connect read: a cut link costs no limits.
    if (!DeviceReport)
        DeviceReport.emplace();

    CapabilityBlock block{};
    const int capsRc = func->ReadCapabilities(block);
    if (capsRc == RC_OK) {
        // 21 little-endian words in block order.
        std::array<uint16_t, KYR_DEVICE_CAPS_WORDS> words{};
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<uint16_t>(block[2 * i] | (block[2 * i + 1] << 8));
        DeviceReport->Limits = words;
    }
    keepFirstFailure(result, capsRc);

    if (family >= KYR_PROTOCOL_Z) {
        // A failed capability read does not stop the source list (one that
        // found the link gone does: the command engine sends nothing more).
        std::vector<uint16_t> sources;
        const int listRc = func->ReadSourceList(sources);
        if (listRc == RC_OK && !sources.empty())
            DeviceReport->Sources = sources;
        keepFirstFailure(result, listRc);
    }

    // Over the record the connect loaded from the model file.
    if (DeviceCaps) {
        DeviceCaps->ApplyReport(*DeviceReport, family);
        // The controller keeps at most 64 user modes, whatever the processor claims.
        if (DeviceCaps->Range_User_Count > KYR_MAX_USER_MODES)
            DeviceCaps->Range_User_Count = KYR_MAX_USER_MODES;
    }
    return result;
}

int JxKYRController::NameReadResult(int rc)
{
    return rc == RC_FILE_MISSING || rc == RC_NAME_FILE_UNREADABLE ? RC_OK : rc;
}

int JxKYRController::ReadKYRAll()
{
    // No device-type check: the connect has just identified the processor.
    if (!Connected)
        return RC_NOT_CONNECTED;
    std::unique_ptr<JxKYRFunc> func;
    if (OpenFunc(false, func) != RC_OK)
        return RC_NO_INTERFACE;

    // Every step runs even after an earlier one failed; the first failure is
    // the result, so a connect never reports success over a failed read.
    // After a reply that showed the link gone the later steps send nothing
    // (the command engine's rule): a processor that identified itself and
    // then went silent costs one request's time-out and its retry.
    int result = RC_OK;
    int running = STEP_OPERATION;
    auto stage = [this, &running](int code) {
        running = code;
        StoreProgress(&Progress.stage, code);
        StoreProgress(&Progress.stepArg, 0);
    };
    // The step the first failure happened in: the progress record ends on
    // it, so the window can name the step that failed. Taken from the step,
    // not from the record, which a function object clears when it is done.
    int failedStage = STEP_OPERATION;
    auto keep = [&](int rc) {
        if (result == RC_OK && rc != RC_OK)
            failedStage = running;
        keepFirstFailure(result, rc);
    };
    if (DeviceCaps && DeviceCaps->Enable_FunRAM) {
        stage(STEP_READ_LIMITS);
        keep(ReadDeviceCaps(func.get()));
    } else if (DeviceReport) {
        // A model that reports no limits: the model file's record alone.
        DeviceReport->Limits.reset();
        DeviceReport->Sources.clear();
    }
    AdaptToCaps();

    stage(STEP_READ_MODE_PARAMS);
    keep(ReadKYRParas(func.get()));
    stage(STEP_READ_USER_MODE);
    keep(ReadUserModes(func.get()));
    stage(STEP_READ_CUSTOM_NAMES);
    keep(NameReadResult(ReadKYRCustNames(func.get())));

    // What a read left alone (all of it, where the family reads no
    // parameters or a read failed) still holds the constructor's defaults:
    // fitted as the next start will fit it, so the file saved now is the one
    // that start writes back.
    FitToCapabilities();
    if (result != RC_OK) {
        StoreProgress(&Progress.stage, failedStage);
        StoreProgress(&Progress.stepArg, 0);
    }
    return result;
}
