/*
 * Gives the fuzz harnesses their common tools. FuzzInput walks one caller-owned buffer with a
 * single cursor, and every typed read is built on byte(). failCheck and note report to stderr. A
 * scratch folder is made lazily on the first scratchDir() call, and the file helpers and
 * useShippedModels all build their paths under it. useShippedModels links the repository's
 * Configuration folder into that scratch folder once, then loads the catalogue from there.
 */
#include "FuzzSupport.h"

#include "JxCore/Records/JxAPProperty.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

uint8_t FuzzInput::byte()
{
    // Past the end it returns 0 without advancing, so m_pos never passes m_size and remaining()
    // cannot wrap.
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

uint16_t FuzzInput::u16()
{
    const uint16_t lo = byte();
    // lo is taken before the second byte() call, so the low byte comes first: bytes 0x34 0x12 give
    // 0x1234.
    return static_cast<uint16_t>(lo | (byte() << 8));
}

uint32_t FuzzInput::u32()
{
    const uint32_t lo = u16();
    // Two u16 reads, low half first: bytes 01 02 03 04 give 0x04030201.
    return lo | (uint32_t(u16()) << 16);
}

std::vector<uint8_t> FuzzInput::bytes(size_t n)
{
    // Clamped to what is left: asking for 10 with 4 left takes 4 and leaves the cursor at the end.
    const size_t take = n < remaining() ? n : remaining();
    std::vector<uint8_t> out(m_data + m_pos, m_data + m_pos + take);
    m_pos += take;
    return out;
}

std::vector<uint8_t> FuzzInput::sized()
{
    // A length of 0x0100 with 5 bytes left yields those 5 bytes.
    return bytes(u16());
}

std::string FuzzInput::sizedText()
{
    const std::vector<uint8_t> b = sized();
    return std::string(b.begin(), b.end());
}

std::vector<uint8_t> FuzzInput::rest()
{
    return bytes(remaining());
}

void failCheck(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "fuzz property failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

int note(const char *operation, int result)
{
    // Read once, on the first call, so setting the variable later in the process has no effect.
    static const bool verbose = std::getenv("KYR_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "  %s -> %d\n", operation, result);
    return result;
}

namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    // With FTW_DEPTH a folder's entries are visited before the folder itself, so remove() finds it
    // empty; a nonzero return stops the walk.
    return ::remove(path);
}

struct ScratchFolder
{
    std::string path;

    ScratchFolder()
    {
        struct stat st{};
        // Prefers /dev/shm when it is a directory; otherwise a non-empty TMPDIR, else /tmp.
        std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "";
        if (base.empty()) {
            const char *tmp = std::getenv("TMPDIR");
            base = tmp && *tmp ? tmp : "/tmp";
        }
        std::string pattern = base + "/kyr-fuzz-XXXXXX";
        // mkdtemp rewrites the trailing XXXXXX inside the string's own buffer, which is why
        // pattern is passed writable.
        if (::mkdtemp(&pattern[0]) == nullptr) {
            std::perror("fuzz scratch folder");
            std::abort();
        }
        path = pattern;
    }

    // FTW_PHYS does not follow symlinks, so the Configuration link made by useShippedModels is
    // removed as a link and the folder it points to is left alone.
    ~ScratchFolder() { ::nftw(path.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS); }
};

} // namespace

const std::string &scratchDir()
{
    // Made on the first call and destroyed at normal exit; after abort() no destructor runs, so
    // the folder stays.
    static ScratchFolder folder;
    return folder.path;
}

std::string writeScratchFile(const std::string &name, const uint8_t *data, size_t size)
{
    const std::string path = scratchDir() + "/" + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    // Short-circuiting skips fwrite for size 0, where data may be null, and reaches fclose only
    // when the file opened.
    if (file == nullptr || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

std::string writeScratchFile(const std::string &name, const std::vector<uint8_t> &bytes)
{
    return writeScratchFile(name, bytes.data(), bytes.size());
}

std::vector<uint8_t> readFileBytes(const std::string &path)
{
    std::vector<uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat st{};
    // A file fstat fails on, or one of size 0, gives an empty result; the loop stops at end of
    // file or on an error, and the resize keeps only the bytes read.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        bytes.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return bytes;
}

bool savesBaudRate(const JxAPProperty &ap)
{
    return ap.baudrate > 0;
}

void useShippedModels()
{
    // The program's folder is a scratch one whose Configuration/ is the
    // repository's: whatever the core makes beside it (the default project
    // folder) goes to scratch, never into the source tree.
    static const bool loaded = [] {
        const std::string app = scratchDir() + "/shipped";
        const std::string configuration = KYR_FUZZ_SOURCE_DIR "/Configuration";
        // An existing folder is accepted, but symlink fails on an existing link; the static
        // initialiser runs this only once per process.
        if ((::mkdir(app.c_str(), 0700) != 0 && errno != EEXIST) ||
            ::symlink(configuration.c_str(), (app + "/Configuration").c_str()) != 0 ||
            !InitDeviceCatalog(Utf8ToWide(app + "/"))) {
            std::fprintf(stderr, "the catalogue in %s does not load\n", configuration.c_str());
            std::abort();
        }
        return true;
    }();
    (void)loaded;
}

} // namespace fuzz
