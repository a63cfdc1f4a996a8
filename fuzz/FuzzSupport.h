#pragma once
// What the fuzz harnesses share: reading the fuzzer's bytes as a stream of
// small values, a failed-property check that stops the run, and a scratch
// folder for harnesses whose input must come from a file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class JxAPProperty;

namespace fuzz {

// The fuzzer's bytes, consumed front to back. Once they run out every read
// gives 0 or an empty result, so a harness never has to check.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    size_t remaining() const { return m_size - m_pos; }

    uint8_t byte();
    uint16_t u16();      // little-endian
    uint32_t u32();
    bool flag() { return (byte() & 1) != 0; }
    // Up to n bytes (fewer when the input ends).
    std::vector<uint8_t> bytes(size_t n);
    // A length byte-pair, then that many bytes (at most what is left).
    std::vector<uint8_t> sized();
    std::string sizedText();
    // Everything not yet read.
    std::vector<uint8_t> rest();

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A property the code promises did not hold: prints what and where, then
// aborts, which the fuzzer reports as a finding with the input that did it.
[[noreturn]] void failCheck(const char *condition, const char *file, int line);

// With KYR_FUZZ_VERBOSE set, prints what an operation answered, so one can
// see which path a corpus file takes (seeds are meant to succeed); silent
// otherwise. Returns result.
int note(const char *operation, int result);

// A folder of this process for harnesses that read files (in /dev/shm where
// there is one, so writing an input per run stays cheap). Removed at exit.
const std::string &scratchDir();
// Writes bytes to scratchDir() + "/" + name, replacing it; aborts on failure
// (the harness could not do its job, which is no finding about the input).
std::string writeScratchFile(const std::string &name, const std::vector<uint8_t> &bytes);
std::string writeScratchFile(const std::string &name, const uint8_t *data, size_t size);
// The bytes of a file (empty when it cannot be read), read in one go: the
// harnesses compare saved files on every run.
std::vector<uint8_t> readFileBytes(const std::string &path);

// Whether a save writes the access point's baud rate: one of 0 or less is
// written as no key, which reads back as the default baud rate (both as the
// file format has it), so a record or file holding one changes once, on the
// next save, and then stays.
bool savesBaudRate(const JxAPProperty &ap);

// Loads the catalogue and model files shipped with the program (the
// repository's Configuration/ folder), once per process, for harnesses that
// need real models; the program's folder (g_wstrAppDir) is then
// scratchDir() + "/shipped/". Aborts when they do not load.
void useShippedModels();

} // namespace fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::fuzz::failCheck(#condition, __FILE__, __LINE__))
