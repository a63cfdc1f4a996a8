// The table of every picture, gathered from the rooms that draw them, and
// the drawing of one picture into an image.

#include "Pictures.h"
#include "PictureSets.h"

#include "ui/common/ResourcePaths.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Where a picture stands in the resource list; one the list does not name
// comes after all of them, for the tool's check against the list to report.
std::ptrdiff_t resourceRank(const Picture &picture)
{
    const auto first = std::begin(ResourcePaths::AllImages), last = std::end(ResourcePaths::AllImages);
    return std::find_if(first, last, [&](const char *path) { return std::strcmp(path, picture.path) == 0; }) - first;
}

}  // namespace

const std::vector<Picture> &pictures()
{
    static const std::vector<Picture> table = [] {
        std::vector<Picture> all;
        for (const std::vector<Picture> &room : {mainWindowIcons(), dialogIcons(), screenPictures()})
            all.insert(all.end(), room.begin(), room.end());
        std::stable_sort(all.begin(), all.end(),
                         [](const Picture &a, const Picture &b) { return resourceRank(a) < resourceRank(b); });
        return all;
    }();
    return table;
}

const std::vector<int> &iconSizes()
{
    static const std::vector<int> sizes = {16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QImage render(const Picture &picture, int width, int height)
{
    const int w = width > 0 ? width : picture.width;
    const int h = height > 0 ? height : picture.height;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The program mark adapts its detail to the size, so its grid is the size itself.
        const bool mark = picture.draw == appMark;
        Art::Canvas canvas(image, mark ? w : picture.gridW, mark ? h : picture.gridH);
        picture.draw(canvas);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}
