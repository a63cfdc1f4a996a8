/*
 * Maps a statfs f_type to whether other machines may reach that file system, using a fixed list of
 * types.
 */
#include "Protocol/Common/FileSystemKind.h"

bool OtherMachinesMayReach(unsigned long fileSystemType)
{
    switch (fileSystemType) {
    case 0x6969UL:       // NFS
    case 0x517BUL:       // SMB
    case 0xFF534D42UL:   // CIFS
    case 0xFE534D42UL:   // SMB2
    case 0x5346414FUL:   // AFS
    case 0x00C36400UL:   // Ceph
    case 0x01021997UL:   // 9P
    case 0x65735546UL:   // FUSE
        return true;
    // Any unlisted type, 0 included, gives false.
    default:
        return false;
    }
}
