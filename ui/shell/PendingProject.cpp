// PENDING - see PendingProject.h. Nothing can make a project yet, so none of
// these runs; they answer as a project without a processor would.
#include "ui/shell/PendingProject.h"

#include "Protocol/Common/ResultCodes.h"

JxKYRProject::~JxKYRProject() = default;

int JxKYRProject::ConnectCurKYR()
{
    return RC_NO_INTERFACE;
}

int JxKYRProject::SaveKYRProject(const std::wstring &)
{
    return RC_NOT_SUPPORTED;
}
