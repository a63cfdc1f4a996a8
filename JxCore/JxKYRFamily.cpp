#include "JxCore/JxKYRFamily.h"

#include "JxCore/JxDnController.h"
#include "JxCore/JxRwController.h"

// The fourth family is built beside this file; until it is there its code
// makes no controller.
#if __has_include("JxCore/JxZController.h")
#include "JxCore/JxZController.h"
#define KYR_HAVE_Z_FAMILY 1
#endif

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
#ifdef KYR_HAVE_Z_FAMILY
    case KYR_PROTOCOL_Z:
        return std::make_unique<JxZController>(type, variant, connect);
#endif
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
#ifdef KYR_HAVE_Z_FAMILY
    case KYR_PROTOCOL_Z:
        return std::make_unique<JxZController>(element);
#endif
    default:
        return nullptr;
    }
}
