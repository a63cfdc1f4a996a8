// PENDING - see PendingController.h. Nothing can make a controller yet.
#include "ui/shell/PendingController.h"

#include "Protocol/Common/ResultCodes.h"

JxKYRController::~JxKYRController() = default;
// Each operation answers RC_NOT_CONNECTED whatever its argument, without reaching any device.
int JxKYRController::UpgradeFirmware(const std::wstring &) { return RC_NOT_CONNECTED; }
int JxKYRController::SetLEDParas() { return RC_NOT_CONNECTED; }
int JxKYRController::QueryKYRParas() { return RC_NOT_CONNECTED; }
int JxKYRController::SendKYRParas() { return RC_NOT_CONNECTED; }
// Every out-parameter is zeroed, so a progress poll reads 0 percent at stage 0.
void JxKYRController::GetProgress(float &percent, float &speed, int &stage, uint16_t &stepArg) const
{
    percent = 0;
    speed = 0;
    stage = 0;
    stepArg = 0;
}
