#pragma once
// Controllers of the second and third protocol families. Their processors
// are reached for what every family shares - device information, bar code,
// capability block, network settings, WiFi module, firmware versions and
// upgrade (the base class's device operations) - over the family's function
// set (JxRwFunc, JxDnFunc). Their parameters cannot be read or written over
// the link: LED size, splicing, output sizes, window levels and sources and
// the audio values are edited in memory and kept in the controller file.
//
// What they answer:
// - the reads a connect runs (slots 3, 5, 7, 8, 9, 12, 15, 65, 73, 78)
//   answer 0 without an exchange, so a connect succeeds and the parameter
//   set keeps its defaults or what the controller file held; slots 3 and 9
//   still report their progress stage;
// - the record-only slots (19, 72, 74, 75, 80 to 84) edit the records;
// - every operation that would change the processor (slots 4, 6, 10, 11,
//   13, 14, 23 to 71 apart from 65) answers RC_NOT_SUPPORTED (5008) and
//   sends nothing: these families have no command for it, and claiming
//   success would tell the operator the processor changed when it did not.
//   They keep the base class's answer for that.

#include "JxCore/JxKYRController.h"

// What the two families share; the classes below differ only in their
// function set (slot 1), their family code (slot 20) and slot 19.
class JxRwDnController : public JxKYRController
{
public:
    ~JxRwDnController() override;

    using JxKYRController::GetWinSignal;

    // Slot 3: progress stage 9, step 0; reads nothing; 0.
    int ReadKYRParas(JxKYRFunc *func) override;
    // Slots 5, 7, 8: 0, nothing read.
    int ReadCropList(JxKYRFunc *func) override;
    int ReadWinList(JxKYRFunc *func) override;
    int ReadUserMode(JxKYRFunc *func, uint16_t index) override;
    // Slot 9: progress stage 0x804, step 0; reads nothing; 0.
    int ReadUserModes(JxKYRFunc *func) override;
    // Slot 12: 0, no custom names read.
    int ReadKYRCustNames(JxKYRFunc *func) override;
    // Slot 15: 0, the parameter set unchanged.
    int DecodeRegisterImage(uint16_t address, const uint8_t *data, uint16_t length, JxKYRModeParas **paras) override;
    // Slot 65: 0, the outputs untouched.
    int ReadDeviceImage(uint16_t &first, uint16_t &second, uint8_t &type, uint8_t *buffer, int &length) override;
    // Slot 72: positions, in list order, of CurrentMode's crops of the source.
    std::vector<uint16_t> GetSourceCropList(uint16_t sourceId) override;
    // Slot 73: 0, the outputs untouched.
    int GetWinSignal(uint16_t winIndex, bool &present, SignalInfo &signal) override;
    // Slots 74, 75: Audio_Status and Audio_Volume of CurrentMode.
    void GetCurAudio(bool &status, uint16_t &volume) override;
    void SetCurAudio(bool status, uint16_t volume) override;
    // Slot 78: 0, the outputs untouched.
    int GetKYRUserModeParas(uint16_t index, bool &valid, JxKYRModeParas *&paras) override;

    // Slot 85: the Window_Source of a window of CurrentMode; 7107 when the
    // index is not below the window count (sourceId untouched).
    virtual int GetWinSourceID(uint16_t winIndex, uint16_t &sourceId);

protected:
    JxRwDnController(uint16_t type, uint16_t variant, uint16_t family, bool connect);
    JxRwDnController(const boost::property_tree::wptree &element, uint16_t family);
};

// Protocol family 2.
class JxRwController : public JxRwDnController
{
public:
    // A fresh controller for a device type (family 2 defaults).
    JxRwController(uint16_t type, uint16_t variant, bool connect);
    // A controller read from the "jxkyr" element of a controller file.
    explicit JxRwController(const boost::property_tree::wptree &element);
    ~JxRwController() override;

    using JxRwDnController::GetCurKYRFunc;

    // Slot 1: a JxRwFunc on the transport; null without one.
    JxKYRFunc *GetCurKYRFunc(JxPeer *peer, uint16_t packetLength) override;
    // Slot 20: 2.
    int GetProtocol() override;
    // Slot 19: 7107 when winIndex is not below the window count of *paras;
    // else the window shows id, as a crop position when isCrop is set; 0.
    int BindWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t id, bool isCrop) override;
};
