#include "JxCore/JxKYRFamily.h"

// The family classes are built beside this file; until one is there its
// code makes no controller.
#if __has_include("JxCore/JxZController.h")
#include "JxCore/JxZController.h"
#define KYR_HAVE_Z_FAMILY 1
#endif
#if __has_include("JxCore/JxRwController.h")
#include "JxCore/JxRwController.h"
#define KYR_HAVE_RW_FAMILY 1
#endif
#if __has_include("JxCore/JxDnController.h")
#include "JxCore/JxDnController.h"
#define KYR_HAVE_DN_FAMILY 1
#endif

bool IsKYRFamily(int family)
{
    return family == KYR_PROTOCOL_RW || family == KYR_PROTOCOL_DN || family == KYR_PROTOCOL_Z;
}

std::unique_ptr<JxKYRController> NewFamilyController(int family, uint16_t type, uint16_t variant, bool connect)
{
    (void)type;
    (void)variant;
    (void)connect;
    switch (family) {
#ifdef KYR_HAVE_RW_FAMILY
    case KYR_PROTOCOL_RW:
        return std::make_unique<JxRwController>(type, variant, connect);
#endif
#ifdef KYR_HAVE_DN_FAMILY
    case KYR_PROTOCOL_DN:
        return std::make_unique<JxDnController>(type, variant, connect);
#endif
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
    (void)element;
    switch (family) {
#ifdef KYR_HAVE_RW_FAMILY
    case KYR_PROTOCOL_RW:
        return std::make_unique<JxRwController>(element);
#endif
#ifdef KYR_HAVE_DN_FAMILY
    case KYR_PROTOCOL_DN:
        return std::make_unique<JxDnController>(element);
#endif
#ifdef KYR_HAVE_Z_FAMILY
    case KYR_PROTOCOL_Z:
        return std::make_unique<JxZController>(element);
#endif
    default:
        return nullptr;
    }
}
