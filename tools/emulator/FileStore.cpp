// Device file store of the fourth-family processor (request 0xC0), see
// ZFamily.h. A write becomes visible only when its close carries the right
// MD5; anything else leaves the stored file as it was.

#include "emulator/EmuMd5.h"
#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include <algorithm>

namespace emu {
namespace {

// Holds an upload in progress: name, type and announced size from open-write, the bytes received
// so far in order, and their running MD5, which closeWrite compares with the host's digest.
struct Upload
{
    std::string name;
    uint8_t type = 0;
    uint32_t size = 0;
    std::vector<uint8_t> bytes;
    Md5Stream md5;   // of the bytes so far, fed chunk by chunk
};

// Per-device state of the store, reached through device.state<FileStoreState>(). At most one
// upload and one read target are open at a time.
struct FileStoreState
{
    // Holds the committed files, keyed by their 4-byte name.
    std::map<std::string, DeviceFile> files;
    FileStoreFaults faults;
    uint32_t capacity = kFileStoreDefaultCapacity;
    std::optional<Upload> upload;
    std::optional<std::string> download;   // opened for reading
    std::vector<FileStoreLogEntry> log;
};

// Copies the 4 name bytes raw, zero bytes included; each caller has already checked that the
// payload is long enough.
std::string nameAt(const std::vector<uint8_t> &p, size_t offset)
{
    return std::string(p.begin() + long(offset), p.begin() + long(offset) + 4);
}

void note(FileStoreState &s, uint8_t sub, const std::string &name, std::string text)
{
    s.log.push_back(FileStoreLogEntry{sub, name, std::move(text)});
}

// Logs the reason and answers kStatusBadRequest; any open upload or download is left as it was.
Reply bad(FileStoreState &s, uint8_t sub, const std::string &name, const std::string &why)
{
    note(s, sub, name, "bad request: " + why);
    return Reply::failed(kStatusBadRequest);
}

Reply openWrite(FileStoreState &s, const std::vector<uint8_t> &p)
{
    // Expects 13 bytes: the sub-request byte, a le16 length of 10 covering bytes 3..12, the name
    // at 3..6, the type at 7 and a le32 size at 8..11.
    if (p.size() != 13 || wire::le16(p.data() + 1) != 10)
        return bad(s, 1, "", "open-write payload");
    const std::string name = nameAt(p, 3);
    const uint8_t type = p[7];
    const uint32_t size = wire::le32(p.data() + 8);
    note(s, 1, name, "open-write " + name + " type " + std::to_string(type) + " size " + std::to_string(size));
    uint8_t answer = 0;
    // A fault answer takes precedence over the capacity check; a size above capacity gives answer
    // 2.
    if (s.faults.openWriteAnswer != 0)
        answer = s.faults.openWriteAnswer;
    else if (size > s.capacity)
        answer = 2;
    if (answer != 0) {
        note(s, 1, name, "open-write refused " + std::to_string(answer));
        // A refusal is still an ok reply, carrying the answer in its second byte, and it returns
        // before the emplace, so an earlier upload stays open.
        return Reply::ok({1, answer});
    }
    // A new open abandons whatever upload was still pending.
    s.upload.emplace();
    s.upload->name = name;
    s.upload->type = type;
    s.upload->size = size;
    return Reply::ok({1, 0});
}

Reply writeChunk(FileStoreState &s, const std::vector<uint8_t> &p)
{
    // The header holds the sub-request byte, the name at 1..4, a le32 offset at 5..8 and a le32
    // length at 9..12; data starts at 13.
    if (p.size() < 13)
        return bad(s, 2, "", "chunk payload");
    const std::string name = nameAt(p, 1);
    const uint32_t offset = wire::le32(p.data() + 5);
    const uint32_t n = wire::le32(p.data() + 9);
    if (!s.upload || s.upload->name != name)
        return bad(s, 2, name, "chunk for a file not open for writing");
    // For example, n = 100 passes only with a 113-byte payload.
    if (p.size() - 13 != n)
        return bad(s, 2, name, "chunk length " + std::to_string(n) + " with " + std::to_string(p.size() - 13) +
                                   " bytes");
    // Chunks must arrive in order with no gaps or repeats: the offset must equal the count of
    // bytes received so far.
    if (offset != s.upload->bytes.size())
        return bad(s, 2, name, "chunk at " + std::to_string(offset) + ", expected " +
                                   std::to_string(s.upload->bytes.size()));
    // Widened to 64 bits, so offset + n cannot wrap.
    if (uint64_t(offset) + n > s.upload->size)
        return bad(s, 2, name, "chunk beyond the announced size");
    // The bytes and the MD5 advance together, so the digest always covers exactly the stored
    // bytes.
    s.upload->bytes.insert(s.upload->bytes.end(), p.begin() + 13, p.end());
    s.upload->md5.update(p.data() + 13, n);
    note(s, 2, name, "chunk " + name + " " + std::to_string(offset) + "+" + std::to_string(n));
    return Reply::ok({2});
}

Reply closeWrite(FileStoreState &s, const std::vector<uint8_t> &p)
{
    // Expects 21 bytes: the sub-request byte, the 4-byte name, then the host's 16-byte MD5 at
    // 5..20.
    if (p.size() != 21)
        return bad(s, 3, "", "close payload");
    const std::string name = nameAt(p, 1);
    std::string why;
    Md5Digest digest{};
    // Checks run in order, and the first failure names the reason. The digest is finished only
    // once the bytes are complete. The close fault is checked last, so it can refuse an otherwise
    // good upload.
    if (!s.upload || s.upload->name != name)
        why = "not open for writing";
    else if (s.upload->bytes.size() != s.upload->size)
        why = "incomplete: " + std::to_string(s.upload->bytes.size()) + " of " + std::to_string(s.upload->size);
    else if (digest = s.upload->md5.finish(); !std::equal(p.begin() + 5, p.end(), digest.begin()))
        why = "digest";
    else if (s.faults.closeAnswer != 0)
        why = "refused by fault";
    if (why.empty()) {
        // Stores the digest just computed, which matched the host's, so verify later returns it.
        s.files[name] = DeviceFile{s.upload->type, std::move(s.upload->bytes), digest};
        s.upload.reset();
        note(s, 3, name, "close " + name + " stored");
        return Reply::ok({3, 0});
    }
    // A failed close discards the upload, so the host must start again with open-write; a stored
    // file of that name keeps its old content.
    s.upload.reset();
    note(s, 3, name, "close " + name + " refused: " + why);
    // The status byte is the fault's answer when one is set, else 1.
    return Reply::ok({3, s.faults.closeAnswer != 0 ? s.faults.closeAnswer : uint8_t(1)});
}

Reply openRead(FileStoreState &s, const std::vector<uint8_t> &p)
{
    // Expects 8 bytes: the sub-request byte, a le16 length of 5, the name at 3..6 and the type at
    // 7.
    if (p.size() != 8 || wire::le16(p.data() + 1) != 5)
        return bad(s, 4, "", "open-read payload");
    const std::string name = nameAt(p, 3);
    const uint8_t type = p[7];
    auto it = s.files.find(name);
    // A file with the same name but another type counts as not found.
    const bool found = it != s.files.end() && it->second.type == type;
    uint8_t foundByte = found ? 1 : 0;
    uint32_t size = found ? uint32_t(it->second.bytes.size()) : 0;
    // Faults change only what is reported; s.download still follows the real lookup, so a faked
    // found byte does not make reads succeed.
    if (s.faults.openReadFound)
        foundByte = *s.faults.openReadFound;
    if (s.faults.openReadSize)
        size = *s.faults.openReadSize;
    if (found)
        s.download = name;
    else
        s.download.reset();
    note(s, 4, name, "open-read " + name + " found " + std::to_string(foundByte) + " size " + std::to_string(size));
    std::vector<uint8_t> answer{4, foundByte};
    wire::putLe32(answer, size);
    return Reply::ok(std::move(answer));
}

Reply readChunk(FileStoreState &s, const std::vector<uint8_t> &p)
{
    if (p.size() != 13)
        return bad(s, 5, "", "read payload");
    const std::string name = nameAt(p, 1);
    const uint32_t offset = wire::le32(p.data() + 5);
    const uint32_t n = wire::le32(p.data() + 9);
    auto it = s.files.find(name);
    // Also checks that the file still exists, since removeFile or putFile may change files between
    // open-read and read.
    if (!s.download || *s.download != name || it == s.files.end())
        return bad(s, 5, name, "read of a file not open for reading");
    const std::vector<uint8_t> &bytes = it->second.bytes;
    // n + 1 allows for the leading sub-request byte in the reply; offset + n is widened, so it
    // cannot wrap.
    if (uint64_t(offset) + n > bytes.size() || n + 1 > kMaxReplyData)
        return bad(s, 5, name, "read beyond the file");
    note(s, 5, name, "read " + name + " " + std::to_string(offset) + "+" + std::to_string(n));
    std::vector<uint8_t> answer{5};
    answer.insert(answer.end(), bytes.begin() + offset, bytes.begin() + offset + n);
    return Reply::ok(std::move(answer));
}

Reply verify(FileStoreState &s, const std::vector<uint8_t> &p)
{
    if (p.size() != 5)
        return bad(s, 6, "", "verify payload");
    const std::string name = nameAt(p, 1);
    auto it = s.files.find(name);
    if (it == s.files.end())
        return bad(s, 6, name, "verify of a missing file");
    // Copied, so the fault alters only the answer and not the stored digest.
    std::array<uint8_t, 16> digest = it->second.digest;
    if (s.faults.wrongVerifyDigest)
        digest[0] = uint8_t(~digest[0]);
    note(s, 6, name, std::string("verify ") + name + (s.faults.wrongVerifyDigest ? " (wrong digest)" : ""));
    std::vector<uint8_t> answer{6};
    answer.insert(answer.end(), digest.begin(), digest.end());
    return Reply::ok(std::move(answer));
}

Reply handleFile(Device &device, const Request &request)
{
    FileStoreState &s = device.state<FileStoreState>();
    const std::vector<uint8_t> &p = request.payload;
    // An empty payload has no sub-request byte, so it is logged under sub-request 0.
    if (p.empty())
        return bad(s, 0, "", "empty payload");
    Reply reply;
    switch (p[0]) {
    case 1: reply = openWrite(s, p); break;
    case 2: reply = writeChunk(s, p); break;
    case 3: reply = closeWrite(s, p); break;
    case 4: reply = openRead(s, p); break;
    case 5: reply = readChunk(s, p); break;
    case 6: reply = verify(s, p); break;
    default: return bad(s, p[0], "", "unknown sub-request");
    }
    // Applied after dispatch; the default branch returns earlier, so an unknown sub-request is
    // never echoed.
    if (s.faults.echo && !reply.data.empty())
        reply.data[0] = *s.faults.echo;
    return reply;
}

} // namespace

// These test-side helpers take the device lock themselves, because link threads handle requests
// under that same lock.
void putFile(Device &device, const std::string &name, uint8_t type, std::vector<uint8_t> bytes)
{
    auto guard = device.lock();
    // The digest is stored with the file, so verify answers as if the file had been uploaded.
    const Md5Digest digest = md5Digest(bytes);
    device.state<FileStoreState>().files[name] = DeviceFile{type, std::move(bytes), digest};
}

std::optional<DeviceFile> getFile(Device &device, const std::string &name)
{
    auto guard = device.lock();
    const auto &files = device.state<FileStoreState>().files;
    auto it = files.find(name);
    if (it == files.end())
        return std::nullopt;
    // Returns a copy taken under the lock.
    return it->second;
}

bool removeFile(Device &device, const std::string &name)
{
    auto guard = device.lock();
    return device.state<FileStoreState>().files.erase(name) > 0;
}

std::vector<std::string> fileNames(Device &device)
{
    auto guard = device.lock();
    std::vector<std::string> names;
    for (const auto &f : device.state<FileStoreState>().files)
        names.push_back(f.first);
    return names;
}

void setFileStoreFaults(Device &device, const FileStoreFaults &faults)
{
    auto guard = device.lock();
    device.state<FileStoreState>().faults = faults;
}

void setFileStoreCapacity(Device &device, uint32_t bytes)
{
    auto guard = device.lock();
    device.state<FileStoreState>().capacity = bytes;
}

std::vector<FileStoreLogEntry> fileStoreLog(Device &device)
{
    auto guard = device.lock();
    return device.state<FileStoreState>().log;
}

// True from a successful open-write until the next close, which clears it whether it succeeds or
// fails.
bool fileUploadPending(Device &device)
{
    auto guard = device.lock();
    return device.state<FileStoreState>().upload.has_value();
}

} // namespace emu

// Registers the file-store handler on every Device as it is built.
EMU_FEATURE(filestore)
{
    device.setHandler(emu::kFileCommand, emu::handleFile);
}
