/*
 * Supplies the controller of the third protocol family. Both constructors pass family code 3 to
 * JxRwDnController. Slot 1 builds a JxDnFunc with the controller's Address, and binding a window
 * source succeeds without touching records.
 */
#include "JxCore/JxDnController.h"

#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxDnFunc.h"

JxDnController::JxDnController(uint16_t type, uint16_t variant, bool connect)
    : JxRwDnController(type, variant, KYR_PROTOCOL_DN, connect)
{
}

JxDnController::JxDnController(const boost::property_tree::wptree &element)
    : JxRwDnController(element, KYR_PROTOCOL_DN)
{
}

JxDnController::~JxDnController() = default;

JxKYRFunc *JxDnController::GetCurKYRFunc(JxPeer *peer, uint16_t packetLength)
{
    if (!peer)
        return nullptr;
    return AdoptFunc(new JxDnFunc(peer, packetLength, Address));
}

int JxDnController::BindWindowSource(JxKYRModeParas **, uint16_t, uint16_t, bool) { return RC_OK; }

int JxDnController::GetProtocol() { return KYR_PROTOCOL_DN; }
