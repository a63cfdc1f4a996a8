#pragma once
// What a folder's file system is, by the type statfs gives it (f_type), as
// far as it matters to the program's locks and saves.

// A file system that other machines may reach - a network share (NFS,
// SMB/CIFS, AFS, Ceph, 9P) or a FUSE mount (sshfs and the like) - or that
// passes through whatever a user-space program says: a lock held there may
// not show in this machine's kernel, and its file times come from a clock
// this machine does not keep.
bool OtherMachinesMayReach(unsigned long fileSystemType);
