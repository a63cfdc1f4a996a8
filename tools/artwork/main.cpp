// Draws every picture compiled into the program and writes them, with the
// resource collection that lists them, into the resources folder:
//
//   kyr-artwork <resources folder> [--sheet <contact sheet .png>]
//
// The pictures are build inputs and live in git; run this after changing a
// drawing and commit the result. The contact sheet shows each picture at its
// own size (small ones also enlarged) for a look at the whole set.

#include "IcoFile.h"
#include "Pictures.h"

#include "ui/common/ResourcePaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace {

// ":/Qss/KYR ICO/42.png" -> "Qss/KYR ICO/42.png"
QString relativePath(const char *resourcePath) { return QString::fromUtf8(resourcePath).mid(2); }

// Missing parent folders are made first; QSaveFile writes to a temporary file and only commit()
// puts it in place, so a failed write leaves any earlier file whole.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // A short write counts as a failure, the same as a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "kyr-artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The PNG is encoded in memory so every file goes out through writeFile and its error report.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The table of drawings and the list of resource paths must name the same
// pictures: a path without a drawing would leave the program without it.
bool tableMatchesPaths()
{
    // Both sides become sets so the two differences below can be taken.
    QSet<QString> drawn;
    for (const Picture &p : pictures())
        drawn.insert(QString::fromUtf8(p.path));
    QSet<QString> listed;
    for (const char *path : ResourcePaths::AllImages)
        listed.insert(QString::fromUtf8(path));
    // A duplicate makes a set smaller than its source, so a path drawn twice or listed twice fails
    // here even when the differences below are empty: three pictures naming two paths give 2 != 3.
    bool ok = drawn.size() == int(pictures().size()) && listed.size() == int(ResourcePaths::AllImageCount);
    // Every mismatch is reported before returning, not just the first.
    for (const QString &path : listed - drawn) {
        std::fprintf(stderr, "kyr-artwork: no drawing for %s\n", qPrintable(path));
        ok = false;
    }
    for (const QString &path : drawn - listed) {
        std::fprintf(stderr, "kyr-artwork: %s is drawn but not listed in ResourcePaths.h\n", qPrintable(path));
        ok = false;
    }
    if (!ok)
        std::fprintf(stderr, "kyr-artwork: pictures and resource paths disagree\n");
    return ok;
}

// The collection lists the style sheet first and then each picture in table order, with paths
// relative to the resources folder.
QByteArray resourceCollection()
{
    QString text;
    QTextStream out(&text);
    out << "<!DOCTYPE RCC>\n"
        << "<!-- Written by tools/artwork (kyr-artwork) from ui/common/ResourcePaths.h. -->\n"
        << "<RCC version=\"1.0\">\n"
        << "<qresource prefix=\"/\">\n"
        << "    <file>" << relativePath(ResourcePaths::StyleSheet) << "</file>\n";
    for (const Picture &p : pictures())
        out << "    <file>" << relativePath(p.path).toHtmlEscaped() << "</file>\n";
    out << "</qresource>\n"
        << "</RCC>\n";
    out.flush();
    return text.toUtf8();
}

// Squares are 6 pixels, coloured by the parity of their column plus row counted from the corner of
// r; the clip trims the last row and column of squares to r.
void drawChecker(QPainter &p, const QRect &r)
{
    p.save();
    p.setClipRect(r);
    for (int y = r.top(); y <= r.bottom(); y += 6)
        for (int x = r.left(); x <= r.right(); x += 6)
            p.fillRect(QRect(x, y, 6, 6), ((x - r.left()) / 6 + (y - r.top()) / 6) % 2 ? QColor("#E6E8EB")
                                                                                          : QColor("#FFFFFF"));
    p.restore();
}

// Two passes: the first lays the cells out in rows to learn the sheet's height, the second paints
// them.
QImage contactSheet(const std::vector<std::pair<QString, QImage>> &items)
{
    const int sheetWidth = 1500, pad = 12, labelHeight = 16, zoom = 3;
    struct Cell {
        QRect box;
        QString name;
        QImage image;
    };
    std::vector<Cell> cells;
    int x = pad, y = pad, rowHeight = 0;
    for (const auto &[name, image] : items) {
        // Large pictures are shown at half size, small ones also enlarged.
        const bool small = image.width() <= 40 && image.height() <= 40;
        const QSize shown = image.width() > 300 ? image.size() / 2 : image.size();
        // A 16 x 16 icon needs 16 + 8 + 48 = 72, raised to the 90 minimum, plus 24 of padding: a
        // cell 114 wide and max(16, 48) + 16 + 24 = 88 high.
        const int w = std::max(shown.width() + (small ? 8 + image.width() * zoom : 0), 90) + 2 * pad;
        const int h = std::max(shown.height(), small ? image.height() * zoom : 0) + labelHeight + 2 * pad;
        // A cell that would cross the right edge starts a new row below the tallest cell of the
        // current one.
        if (x + w > sheetWidth) {
            x = pad;
            y += rowHeight + pad;
            rowHeight = 0;
        }
        cells.push_back({QRect(x, y, w, h), name, image});
        x += w + pad;
        rowHeight = std::max(rowHeight, h);
    }
    // The height is known only now, after the last row.
    QImage sheet(sheetWidth, y + rowHeight + pad, QImage::Format_ARGB32);
    sheet.fill(QColor("#F5F6F8"));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font(Art::chineseFamily());
    font.setPixelSize(11);
    p.setFont(font);
    for (const Cell &cell : cells) {
        p.fillRect(cell.box, Qt::white);
        p.setPen(QColor("#D5D9DF"));
        p.drawRect(cell.box.adjusted(0, 0, -1, -1));
        // These rules repeat the layout pass above and must stay the same as it, or images would
        // not fit their boxes.
        const bool small = cell.image.width() <= 40 && cell.image.height() <= 40;
        const QSize shown = cell.image.width() > 300 ? cell.image.size() / 2 : cell.image.size();
        const QRect at(cell.box.topLeft() + QPoint(pad, pad), shown);
        drawChecker(p, at);
        p.drawImage(at, cell.image);
        if (small) {
            // at.right() is the last pixel column of the picture, so + 9 leaves the 8-pixel gap
            // counted in the cell width.
            const QRect big(at.right() + 9, at.top(), cell.image.width() * zoom, cell.image.height() * zoom);
            drawChecker(p, big);
            p.save();
            // The enlarged copy is scaled without smoothing so single pixels show as sharp blocks.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(big, cell.image);
            p.restore();
        }
        p.setPen(QColor("#333333"));
        p.drawText(QRect(cell.box.left() + 4, cell.box.bottom() - labelHeight - 4, cell.box.width() - 8, labelHeight),
                   Qt::AlignCenter, cell.name);
    }
    return sheet;
}

}  // namespace

// Qt 5.15's offscreen platform never frees its screen; in a sanitiser build
// that would fail every run of this tool. Only that plugin's memory is excused.
extern "C" const char *__lsan_default_suppressions()
{
    // The suppression matches leaks reported inside libqoffscreen.so.
    return "leak:libqoffscreen.so\n";
}

int main(int argc, char **argv)
{
    // Drawing needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is read when QGuiApplication is built, so the variable has to be set before
    // this line.
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments().mid(1);
    QString outDir, sheetPath;
    // Anything unexpected (a second folder, an unknown option, or a trailing --sheet with no file)
    // clears outDir and ends the loop, which leads to the usage message.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--sheet" && i + 1 < args.size())
            sheetPath = args[++i];
        else if (outDir.isEmpty() && !args[i].startsWith("--"))
            outDir = args[i];
        else
            outDir.clear(), i = args.size();
    }
    if (outDir.isEmpty()) {
        std::fprintf(stderr, "usage: kyr-artwork <resources folder> [--sheet <contact sheet .png>]\n");
        return 2;
    }
    // The table is checked before any file is written, so a mismatch leaves the folder as it was.
    if (!tableMatchesPaths())
        return 1;

    std::vector<std::pair<QString, QImage>> drawn;
    for (const Picture &picture : pictures()) {
        const QString target = outDir + "/" + relativePath(picture.path);
        const QString name = QFileInfo(target).fileName();
        // An icon is rendered once per side in iconSizes() and packed into one .ico file.
        if (target.endsWith(".ico")) {
            std::vector<QImage> sizes;
            for (int side : iconSizes())
                sizes.push_back(render(picture, side, side));
            const QByteArray ico = icoFile(sizes);
            // An empty result from icoFile is treated as a failure, like a failed write.
            if (ico.isEmpty() || !writeFile(target, ico))
                return 1;
            // Only the sizes up to 48 go to the contact sheet, each labelled with its side.
            for (const QImage &image : sizes)
                if (image.width() <= 48)
                    drawn.emplace_back(name + QString(" %1").arg(image.width()), image);
        } else {
            // Other pictures are drawn at their own size and written as PNG.
            const QImage image = render(picture);
            if (!writeFile(target, pngBytes(image)))
                return 1;
            drawn.emplace_back(name, image);
        }
    }
    // The collection is written only after every picture is written.
    if (!writeFile(outDir + "/resources.qrc", resourceCollection()))
        return 1;
    std::printf("kyr-artwork: %d pictures written to %s\n", int(pictures().size()), qPrintable(outDir));

    // The sheet is optional and made from the images already drawn, without drawing them again.
    if (!sheetPath.isEmpty()) {
        if (!writeFile(sheetPath, pngBytes(contactSheet(drawn))))
            return 1;
        std::printf("kyr-artwork: contact sheet %s\n", qPrintable(sheetPath));
    }
    return 0;
}
