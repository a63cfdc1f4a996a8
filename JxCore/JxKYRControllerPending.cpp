// Placeholders of controller operations whose work is still to come. Each
// gives the answer of a controller that cannot do it yet; whoever fills one
// moves it into its own source and deletes it here.

#include "JxCore/JxKYRController.h"

#include "Protocol/Common/ResultCodes.h"

// ---- connect -----------------------------------------------------------------------

// filled by the project work
int JxKYRController::QueryDeviceInfo(DeviceInfo &info, std::wstring &barCode)
{
    (void)info;
    (void)barCode;
    Connected = false;
    return RC_NOT_SUPPORTED;
}

// filled by the project work
int JxKYRController::ReadKYRAll()
{
    return RC_NOT_SUPPORTED;
}

// filled by the project work
int JxKYRController::ReadDeviceCaps(JxKYRFunc *func)
{
    (void)func;
    return RC_NOT_SUPPORTED;
}
