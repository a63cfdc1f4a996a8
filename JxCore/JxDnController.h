#pragma once
// Controller of the third protocol family: the shared behaviour of
// JxRwDnController (JxRwController.h) over the family's function set.

#include "JxCore/JxRwController.h"

class JxDnController : public JxRwDnController
{
public:
    // A fresh controller for a device type (family 3 defaults).
    JxDnController(uint16_t type, uint16_t variant, bool connect);
    // A controller read from the "jxkyr" element of a controller file.
    explicit JxDnController(const boost::property_tree::wptree &element);
    ~JxDnController() override;

    using JxRwDnController::GetCurKYRFunc;

    // Slot 1: a JxDnFunc on the transport; null without one.
    JxKYRFunc *GetCurKYRFunc(JxPeer *peer, uint16_t packetLength) override;
    // Slot 19: 0; the family has no window source to bind, nothing changes.
    int BindWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t id, bool isCrop) override;
    // Slot 20: 3.
    int GetProtocol() override;
};
