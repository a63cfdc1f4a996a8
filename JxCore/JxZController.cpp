// The fourth-family controller object: construction and the factories that
// give every operation of the family a JxZFunc.

#include "JxCore/JxZController.h"

#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"

JxZController::JxZController(const boost::property_tree::wptree &element)
    : JxKYRController(element, static_cast<uint16_t>(KYR_PROTOCOL_Z))
{
}

JxZController::JxZController(uint16_t type, uint16_t variant, bool connect)
    : JxKYRController(type, variant, static_cast<uint16_t>(KYR_PROTOCOL_Z), connect)
{
}

JxZController::~JxZController() = default;

int JxZController::GetProtocol()
{
    return KYR_PROTOCOL_Z;
}

JxZFunc *JxZController::GetCurKYRFunc(JxPeer *peer, uint16_t packetLength)
{
    if (!peer)
        return nullptr;
    auto *func = new JxZFunc(peer, packetLength, Address);
    AdoptFunc(func);
    return func;
}

JxZFunc *JxZController::GetCurKYRFunc(JxPeer *peer)
{
    if (!peer)
        return nullptr;
    return GetCurKYRFunc(peer, CapsPacketLength());
}

JxZFunc *JxZController::AsZFunc(JxKYRFunc *func)
{
    return dynamic_cast<JxZFunc *>(func);
}

int JxZController::OpenZFunc(std::unique_ptr<JxZFunc> &func, std::optional<uint16_t> packetLength)
{
    func.reset();
    std::unique_ptr<JxKYRFunc> opened;
    const int rc = OpenDeviceFunc(opened, packetLength);
    if (rc != RC_OK)
        return rc;
    // Slots 1 and 2 of this class make JxZFunc objects only; a subclass that
    // made something else would have no fourth-family operations to offer.
    JxZFunc *zfunc = AsZFunc(opened.get());
    if (!zfunc)
        return RC_NO_INTERFACE;
    opened.release();
    func.reset(zfunc);
    return RC_OK;
}
