#include "JxCore/JxKYRFamily.h"

#include "JxCore/JxDnController.h"
#include "JxCore/JxRwController.h"
#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"

bool IsKYRFamily(int family)
{
    return family == KYR_PROTOCOL_RW || family == KYR_PROTOCOL_DN || family == KYR_PROTOCOL_Z;
}

namespace {

// The model of a controller no processor has identified.
const wchar_t kUnknownModel[] = L"Unknown";

std::unique_ptr<JxKYRController> makeFamilyController(int family, uint16_t type, uint16_t variant, bool connect)
{
    switch (family) {
    case KYR_PROTOCOL_RW:
        return std::make_unique<JxRwController>(type, variant, connect);
    case KYR_PROTOCOL_DN:
        return std::make_unique<JxDnController>(type, variant, connect);
    case KYR_PROTOCOL_Z:
        return std::make_unique<JxZController>(type, variant, connect);
    default:
        return nullptr;
    }
}

} // namespace

bool IsFittedToModel(const JxKYRController &controller)
{
    // No model named, no file to be damaged: such a controller opens fitted
    // as it was made, so its first save is what every later start writes.
    if (controller.Controller_Name == kUnknownModel)
        return true;
    return DeviceCatalogProblem() == RC_OK && ModelConfigProblem(controller.Controller_Name) == RC_OK;
}

std::unique_ptr<JxKYRController> NewFamilyController(int family, uint16_t type, uint16_t variant, bool connect)
{
    std::unique_ptr<JxKYRController> controller = makeFamilyController(family, type, variant, connect);
    // The defaults fitted as a start fits what it reads, so a controller
    // saved before any processor was read is the one the next start shows.
    if (controller && IsFittedToModel(*controller))
        controller->FitToCapabilities();
    return controller;
}

std::unique_ptr<JxKYRController> NewFamilyController(int family, const boost::property_tree::wptree &element)
{
    switch (family) {
    case KYR_PROTOCOL_RW:
        return std::make_unique<JxRwController>(element);
    case KYR_PROTOCOL_DN:
        return std::make_unique<JxDnController>(element);
    case KYR_PROTOCOL_Z:
        return std::make_unique<JxZController>(element);
    default:
        return nullptr;
    }
}
