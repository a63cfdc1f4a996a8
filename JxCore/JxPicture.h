#pragma once
// A picture file read whole: the core's only use of an image library (the
// boot-logo check). The format is decided from the file's content, never from
// its name, and a picture counts as valid only when all of it could be read:
// a file cut short is not a picture the processor can show.
//
// The size a picture declares in its header is asked before anything is
// decoded: a file of a few bytes can declare a picture of gigabytes, which
// a decoder would allocate and fill. A picture is decoded at most once; the
// decoded image is kept for whoever shows it.
//
// Plain value object; its interface names Qt's QImage only by declaration,
// so the core's callers need nothing of Qt Gui.

#include <cstdint>
#include <memory>
#include <string>

class QImage;

class JxPicture
{
public:
    // The most pixels a picture may declare and still be decoded (a 4096 x
    // 4096 picture): a boot logo is a few hundred pixels wide, and a larger
    // declaration is refused before any memory is taken for it.
    static constexpr uint64_t kMaxPixels = 4096ull * 4096ull;

    // Reads the file at path. False - no size, no format, an error text -
    // when the file cannot be opened, its content is no BMP, PNG, JPEG or
    // GIF picture (the formats whose header bounds what decoding them
    // takes), its header declares no size or more than kMaxPixels, the file
    // is larger than such a picture can be (8 bytes a pixel and 1 MiB), or
    // its data is damaged or ends early.
    bool Load(const std::wstring &path);
    // The same for a picture that must be width x height: one whose header
    // declares another size is refused before it is decoded, with
    // SizeDiffers() true.
    bool Load(const std::wstring &path, uint32_t width, uint32_t height);

    bool IsValid() const { return m_valid; }
    // The last Load failed because the picture is not of the size asked for.
    bool SizeDiffers() const { return m_sizeDiffers; }
    // The decoded picture of the last Load; null unless it succeeded.
    const QImage *GetImage() const { return m_image.get(); }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    // The format the content was recognised as, in lower case ("bmp", "png",
    // "jpeg" ...); empty when none was.
    const std::string &GetFormat() const { return m_format; }
    // Why the last Load failed; empty after a success.
    const std::wstring &GetLastError() const { return m_error; }

private:
    bool load(const std::wstring &path, bool sized, uint32_t width, uint32_t height);

    bool m_valid = false;
    bool m_sizeDiffers = false;
    std::shared_ptr<const QImage> m_image;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::string m_format;
    std::wstring m_error;
};
