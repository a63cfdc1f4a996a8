// Picture files offered as the boot logo: any bytes, under any of the names
// a model lets the operator pick (the format is decided from the content),
// read whole by the picture check and by the logo check of a KYR-T32.
//
// Input: a flags byte (bits 0-1: the file's extension, png, bmp, jpg or
// gif), the logo size the check asks for (two u16), then the file.
//
// What holds: a picture is valid with a size of at least 1 x 1 (and at
// most JxPicture::kMaxPixels), a format and its decoded image, or invalid
// with no size, no format, no image and a reason; the logo check passes
// exactly for a valid picture of the asked size, hands that picture out
// decoded, and refuses any other with a size or a read failure.
//
// Run with a time and memory limit per input (fuzz/run.sh gives this
// harness -timeout=2 -rss_limit_mb=512): a picture is sized from its header
// before it is decoded, so no input may take seconds or a gigabyte.

#include "FuzzSupport.h"

#include "JxCore/JxPicture.h"
#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRRanges.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"

#include <QImage>
#include <QtGlobal>

using fuzz::FuzzInput;

namespace {

constexpr uint16_t kT32Type = 27730;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static JxZController *controller = [] {
        // Qt's readers warn about every damaged file on the log.
        qInstallMessageHandler(quiet);
        fuzz::useShippedModels();
        return new JxZController(kT32Type, 0, false);
    }();
    static const char *const kExtensions[] = {"png", "bmp", "jpg", "gif"};

    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    LogoLimits limits;
    limits.Width = in.u16();
    limits.Height = in.u16();
    limits.FileTypes = L"png bmp jpg gif";
    const std::string path =
        fuzz::writeScratchFile(std::string("logo.") + kExtensions[flags & 3], in.rest());

    JxPicture picture;
    const bool valid = picture.Load(Utf8ToWide(path));
    FUZZ_CHECK(valid == picture.IsValid());
    if (valid) {
        FUZZ_CHECK(picture.GetWidth() >= 1 && picture.GetHeight() >= 1);
        FUZZ_CHECK(uint64_t(picture.GetWidth()) * picture.GetHeight() <= JxPicture::kMaxPixels);
        FUZZ_CHECK(!picture.GetFormat().empty() && picture.GetLastError().empty());
        FUZZ_CHECK(picture.GetImage() && uint32_t(picture.GetImage()->width()) == picture.GetWidth() &&
                   uint32_t(picture.GetImage()->height()) == picture.GetHeight());
    } else {
        FUZZ_CHECK(picture.GetWidth() == 0 && picture.GetHeight() == 0);
        FUZZ_CHECK(picture.GetFormat().empty() && !picture.GetLastError().empty());
        FUZZ_CHECK(!picture.GetImage());
    }

    JxPicture logo;
    const int rc = controller->CheckLOGOPicture(Utf8ToWide(path), limits, logo);
    FUZZ_CHECK(rc == controller->CheckLOGOFile(Utf8ToWide(path), limits));
    if (valid && picture.GetWidth() == limits.Width && picture.GetHeight() == limits.Height) {
        FUZZ_CHECK(rc == RC_OK);
    } else if (valid) {
        FUZZ_CHECK(rc == RC_LOGO_SIZE);
    } else {
        FUZZ_CHECK(rc == RC_FILE_OPEN_FAILED || rc == RC_LOGO_SIZE);
    }
    FUZZ_CHECK((rc == RC_OK) == (logo.GetImage() != nullptr));
    if (rc == RC_OK)
        FUZZ_CHECK(uint32_t(logo.GetImage()->width()) == limits.Width &&
                   uint32_t(logo.GetImage()->height()) == limits.Height);
    return 0;
}
