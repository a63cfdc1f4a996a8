#pragma once
// PENDING - stands in for "JxCore/JxKYRController.h" until the controller
// class lands; declares only what the worker calls. To replace it: include
// "JxCore/JxKYRController.h" instead, delete this file and PendingController.cpp.

#include <cstdint>
#include <string>

class JxKYRController
{
public:
    virtual ~JxKYRController();
    int UpgradeFirmware(const std::wstring &path);
    int SetLEDParas();
    int QueryKYRParas();
    int SendKYRParas();
    void GetProgress(float &percent, float &speed, int &stage, uint16_t &stepArg) const;
};
