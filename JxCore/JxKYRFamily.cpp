#include "JxCore/JxKYRFamily.h"

#include "JxCore/JxDnController.h"
#include "JxCore/JxRwController.h"
#include "JxCore/JxZController.h"

bool IsKYRFamily(int family)
{
    return family == KYR_PROTOCOL_RW || family == KYR_PROTOCOL_DN || family == KYR_PROTOCOL_Z;
}

std::unique_ptr<JxKYRController> NewFamilyController(int family, uint16_t type, uint16_t variant, bool connect)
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
