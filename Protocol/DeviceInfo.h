#pragma once
// The 16-byte device information record, as a processor unit answers request
// 0x82. The version reads of the other units (DSP, FPGA, transmitter cards)
// fill the same layout, so versions of every unit compare alike.
//
//  offset  meaning
//  0       flags; bit 0 set by a successful version read
//  1       not interpreted
//  2..3    device type, little-endian (the model number in the catalogue)
//  4       hardware kind
//  5       version byte; also the device variant code
//  6..8    version bytes, BCD (day, month, year of the build)
//  9       version byte
//  10..15  not interpreted

#include <array>
#include <cstdint>

using DeviceInfo = std::array<uint8_t, 16>;

constexpr uint8_t DEVICEINFO_FLAG_VERSION_READ = 0x01;

inline uint16_t DeviceInfoType(const DeviceInfo &info)
{
    return static_cast<uint16_t>(info[2] | (info[3] << 8));
}

inline uint8_t DeviceInfoHardwareKind(const DeviceInfo &info)
{
    return info[4];
}

inline uint8_t DeviceInfoVariant(const DeviceInfo &info)
{
    return info[5];
}
