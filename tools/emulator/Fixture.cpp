// Fixture files: a plain text description of a device's state, so a test or
// the command-line program can start from a known processor.

#include "emulator/Device.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace emu {

namespace {

// Returns -1 for any non-hex character, and callers treat that as a parse failure.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Base 0 makes strtoul read "0x1F" as 31, "017" as octal 15 and "255" as decimal. Requiring a
// leading digit rejects signs and leading spaces that strtoul would otherwise take, such as "-1"
// wrapping to a huge value. Trailing characters, values above max and overflow (errno) all fail,
// and out is written only on success.
bool parseFixtureNumber(const std::string &word, unsigned long max, unsigned long &out)
{
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0])))
        return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long v = std::strtoul(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

// Joins the words from index from onward, two hex digits per byte: "0a 1B2c" gives 0A 1B 2C. A
// word of odd length or a non-hex character fails. No words at all gives an empty out and true.
// out is cleared first, so after a failure it may hold a partial result.
bool parseFixtureHex(const std::vector<std::string> &words, size_t from, std::vector<uint8_t> &out)
{
    out.clear();
    for (size_t i = from; i < words.size(); ++i) {
        const std::string &w = words[i];
        if (w.size() % 2 != 0)
            return false;
        for (size_t k = 0; k < w.size(); k += 2) {
            const int hi = hexDigit(w[k]);
            const int lo = hexDigit(w[k + 1]);
            if (hi < 0 || lo < 0)
                return false;
            out.push_back(uint8_t(hi * 16 + lo));
        }
    }
    return true;
}

// The named units map to their constants; anything else must be a number up to 0x7FFFFFFF, so it
// fits in an int.
bool parseFixtureUnit(const std::string &word, int &unit)
{
    if (word == "main") unit = UnitMain;
    else if (word == "dsp") unit = UnitDsp;
    else if (word == "tx1") unit = UnitTxCard1;
    else if (word == "tx2") unit = UnitTxCard2;
    else {
        unsigned long v = 0;
        if (!parseFixtureNumber(word, 0x7FFFFFFF, v))
            return false;
        unit = int(v);
    }
    return true;
}

bool Device::loadFixture(const std::string &path, std::string *error)
{
    // Binary mode passes every byte through; a trailing '\r' on a line is later split off as
    // whitespace when the line is cut into words.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return loadFixtureText(text.str(), error);
}

bool Device::loadFixtureText(const std::string &text, std::string *error)
{
    // The lock is held for the whole text, so requests never see a half-loaded fixture. Lines
    // before a failing one stay applied when this returns false.
    auto guard = lock();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string &why) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // '#' starts a comment anywhere on a line.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream wordsIn(line);
        std::vector<std::string> words;
        for (std::string w; wordsIn >> w;)
            words.push_back(w);
        // Blank and comment-only lines still count toward the line number given in errors.
        if (words.empty())
            continue;
        const std::string &key = words[0];
        if (key == "address") {
            unsigned long v = 0;
            if (words.size() != 2 || !parseFixtureNumber(words[1], 0xFFFF, v))
                return fail("address needs one number 0..0xFFFF");
            setAddress(uint16_t(v));
        } else if (key == "fill") {
            unsigned long v = 0;
            if (words.size() != 2 || !parseFixtureNumber(words[1], 0xFF, v))
                return fail("fill needs one byte value");
            setFill(uint8_t(v));
        } else if (key == "info") {
            int unit = UnitNone;
            std::vector<uint8_t> bytes;
            // For example, "info main 0102" sets the main unit's info to bytes 01 02, while "info
            // 5" sets unit 5's info to no bytes.
            if (words.size() < 2 || !parseFixtureUnit(words[1], unit))
                return fail("info needs a unit (main, dsp, tx1, tx2 or a number)");
            if (!parseFixtureHex(words, 2, bytes))
                return fail("info bytes must be hex");
            setUnitInfo(unit, bytes);
        } else if (key == "reg") {
            unsigned long address = 0;
            std::vector<uint8_t> bytes;
            // For example, "reg 0x1000 0001" writes the two bytes 00 01 starting at register
            // address 0x1000.
            if (words.size() < 2 || !parseFixtureNumber(words[1], 0xFFFFFFFFul, address))
                return fail("reg needs an address");
            if (!parseFixtureHex(words, 2, bytes))
                return fail("reg bytes must be hex");
            writeRegisters(uint32_t(address), bytes);
        } else {
            // Any other keyword goes to one registered with addFixtureKeyword, which gets the
            // words after the keyword and fills why when it fails.
            auto it = m_fixtureKeywords.find(key);
            if (it == m_fixtureKeywords.end())
                return fail("unknown keyword " + key);
            std::string why;
            if (!it->second(*this, std::vector<std::string>(words.begin() + 1, words.end()), why))
                return fail(key + ": " + why);
        }
    }
    return true;
}

} // namespace emu
