/*
 * Implements the controllers of protocol families 2 and 3, plus the family-2 specifics. Reads that
 * a connect runs answer RC_OK without any exchange; only ReadKYRParas and ReadUserModes post a
 * progress stage, with step 0. Record queries and edits work on CurrentMode, and on an empty
 * CurrentMode they answer empty lists, the base class's audio, silence or RC_WINDOW_INDEX.
 * JxRwController adds the JxRwFunc factory, its family code and the window-source binder, which
 * edits whatever parameter set it is given.
 */
#include "JxCore/JxRwController.h"

#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxRwFunc.h"

// ---- shared by families 2 and 3 -------------------------------------------------------

JxRwDnController::JxRwDnController(uint16_t type, uint16_t variant, uint16_t family, bool connect)
    : JxKYRController(type, variant, family, connect)
{
}

JxRwDnController::JxRwDnController(const boost::property_tree::wptree &element, uint16_t family)
    : JxKYRController(element, family)
{
}

JxRwDnController::~JxRwDnController() = default;

int JxRwDnController::ReadKYRParas(JxKYRFunc *)
{
    StoreProgress(&Progress.stage, STEP_READ_MODE_PARAMS);
    StoreProgress(&Progress.stepArg, 0);
    return RC_OK;
}

int JxRwDnController::ReadCropList(JxKYRFunc *) { return RC_OK; }
int JxRwDnController::ReadWinList(JxKYRFunc *) { return RC_OK; }
int JxRwDnController::ReadUserMode(JxKYRFunc *, uint16_t) { return RC_OK; }

int JxRwDnController::ReadUserModes(JxKYRFunc *)
{
    StoreProgress(&Progress.stage, STEP_READ_USER_MODE);
    StoreProgress(&Progress.stepArg, 0);
    return RC_OK;
}

int JxRwDnController::ReadKYRCustNames(JxKYRFunc *) { return RC_OK; }

int JxRwDnController::DecodeRegisterImage(uint16_t, const uint8_t *, uint16_t, JxKYRModeParas **)
{
    return RC_OK;
}

int JxRwDnController::ReadDeviceImage(uint16_t &, uint16_t &, uint8_t &, uint8_t *, int &) { return RC_OK; }

std::vector<uint16_t> JxRwDnController::GetSourceCropList(uint16_t sourceId)
{
    std::vector<uint16_t> positions;
    // No current mode gives an empty list, not an error.
    if (!CurrentMode)
        return positions;
    const auto &crops = CurrentMode->m_vecCrop;
    // Positions are indexes into m_vecCrop: crops with Source_ID 2, 5, 2 give {0, 2} for source 2.
    for (std::size_t i = 0; i < crops.size(); ++i)
        if (crops[i]->Source_ID == sourceId)
            positions.push_back(static_cast<uint16_t>(i));
    return positions;
}

int JxRwDnController::GetWinSignal(uint16_t, bool &, SignalInfo &) { return RC_OK; }

void JxRwDnController::GetCurAudio(bool &status, uint16_t &volume)
{
    // Without a current mode the base class supplies the values, so the outputs are still set.
    if (!CurrentMode) {
        JxKYRController::GetCurAudio(status, volume);
        return;
    }
    status = CurrentMode->Audio_Status;
    volume = CurrentMode->Audio_Volume;
}

void JxRwDnController::SetCurAudio(bool status, uint16_t volume)
{
    // Without a current mode the new values are dropped silently.
    if (!CurrentMode)
        return;
    CurrentMode->Audio_Status = status;
    CurrentMode->Audio_Volume = volume;
}

int JxRwDnController::GetKYRUserModeParas(uint16_t, bool &, JxKYRModeParas *&) { return RC_OK; }

int JxRwDnController::GetWinSourceID(uint16_t winIndex, uint16_t &sourceId)
{
    // A missing current mode is answered like a bad index.
    const JxKYRWindow *window = CurrentMode ? CurrentMode->GetWindow(winIndex) : nullptr;
    if (!window)
        return RC_WINDOW_INDEX;
    sourceId = window->Window_Source;
    return RC_OK;
}

// ---- family 2 ----------------------------------------------------------------------

JxRwController::JxRwController(uint16_t type, uint16_t variant, bool connect)
    : JxRwDnController(type, variant, KYR_PROTOCOL_RW, connect)
{
}

JxRwController::JxRwController(const boost::property_tree::wptree &element)
    : JxRwDnController(element, KYR_PROTOCOL_RW)
{
}

JxRwController::~JxRwController() = default;

JxKYRFunc *JxRwController::GetCurKYRFunc(JxPeer *peer, uint16_t packetLength)
{
    // Without a transport no function object is made.
    if (!peer)
        return nullptr;
    return AdoptFunc(new JxRwFunc(peer, packetLength, Address));
}

int JxRwController::GetProtocol() { return KYR_PROTOCOL_RW; }

int JxRwController::BindWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t id, bool isCrop)
{
    // A null paras or *paras is answered like a bad index.
    JxKYRWindow *window = paras && *paras ? (*paras)->GetWindow(winIndex) : nullptr;
    if (!window)
        return RC_WINDOW_INDEX;
    // isCrop decides whether id is read as a source id or a crop position; the status is stored as
    // 0 or 1.
    window->Window_CropStatus = isCrop ? 1 : 0;
    window->Window_Source = id;
    return RC_OK;
}
