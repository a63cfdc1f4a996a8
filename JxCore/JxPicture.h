#pragma once
// A picture file read whole: the core's only use of an image library (the
// boot-logo check). The format is decided from the file's content, never from
// its name, and a picture counts as valid only when all of it could be read:
// a file cut short is not a picture the processor can show.
//
// Plain value object with no Qt types in its interface, so the core's callers
// need nothing of Qt Gui.

#include <cstdint>
#include <string>

class JxPicture
{
public:
    // Reads the file at path. False - no size, no format, an error text -
    // when the file cannot be opened, its content is no known picture
    // format, or its data is damaged or ends early.
    bool Load(const std::wstring &path);

    bool IsValid() const { return m_valid; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    // The format the content was recognised as, in lower case ("bmp", "png",
    // "jpeg" ...); empty when none was.
    const std::string &GetFormat() const { return m_format; }
    // Why the last Load failed; empty after a success.
    const std::wstring &GetLastError() const { return m_error; }

private:
    bool m_valid = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::string m_format;
    std::wstring m_error;
};
