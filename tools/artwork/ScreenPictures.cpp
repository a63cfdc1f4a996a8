// Pictures of a screen: the user-mode slots, the sheet that explains the
// window layout limits, the four splice modes and the test patterns.

#include "PictureSets.h"

#include "ui/common/ResourcePaths.h"

#include <algorithm>

using namespace Art;
namespace R = ResourcePaths;

namespace {

// ---- User-mode list: slot pictures, 102 x 72 ----------------------------------

void userModeUsed(Canvas &c)
{
    // The outline is inset half a pixel and is 101 x 71 on the 102 x 72 grid, so the 1-pixel
    // stroke lands on whole pixels and stays inside the image.
    const QPainterPath screen = roundRect(0.5, 0.5, 101, 71, 4);
    c.fill(screen, QColor("#EEF4FC"));
    c.stroke(screen, QColor("#9DBFE6"), 1);
    // colour indexes Palette, and each window gets its colour from there.
    struct Win {
        QRectF r;
        int colour;
    };
    // The top left corner stays free for the number square painted over it.
    const Win wins[3] = {{{36, 8, 58, 31}, 0}, {{8, 41, 45, 23}, 1}, {{58, 45, 36, 19}, 3}};
    // Each window gets its body and then a translucent white strip 4 high, inset 2 from the top
    // and sides, that reads as a title bar.
    for (const Win &w : wins) {
        c.fill(roundRect(w.r.x(), w.r.y(), w.r.width(), w.r.height(), 2), Palette[w.colour]);
        c.fill(roundRect(w.r.x() + 2, w.r.y() + 2, w.r.width() - 4, 4, 1), QColor(255, 255, 255, 190));
    }
}

// A free slot is a dashed outline with a plus whose two 14-long arms cross at (56, 38).
void userModeEmpty(Canvas &c)
{
    const QPainterPath screen = roundRect(0.5, 0.5, 101, 71, 4);
    c.fill(screen, QColor("#F6F7F9"));
    c.dashedStroke(screen, QColor("#C4CAD3"), 1, 4, 3);
    c.line({56, 31}, {56, 45}, QColor("#C4CAD3"), 2);
    c.line({49, 38}, {63, 38}, QColor("#C4CAD3"), 2);
}

// ---- Window layout limits, 580 x 600 -----------------------------------------

void layoutLimits(Canvas &c)
{
    const QColor ink("#333333");
    const QString zh = chineseFamily();
    c.fill(roundRect(0, 0, 580, 600, 0), Qt::white);
    // Every Chinese text on the sheet uses the family from chineseFamily(), so the glyphs come
    // from one font.
    c.text(QRectF(0, 16, 580, 34), QString::fromUtf8("画面布局的通道限制"), ink, 20, true, zh);

    // An LED screen split into 4 x 2 output channels.
    const QRectF screen(50, 70, 480, 240);
    // 480 / 4 = 240 / 2 = 120, so the 4 x 2 channels are square cells.
    const double cell = 120;
    c.fill(roundRect(screen.x(), screen.y(), screen.width(), screen.height(), 0), QColor("#F4F6F9"));

    // The first and last column and row are set by hand and must match the rectangle: a window
    // moved across a border needs new indices here, new counts in channels and a new sum in the
    // caption.
    struct Win {
        QRectF r;
        int colour;
        int firstCol, lastCol, firstRow, lastRow;
    };
    // With the screen at x 50, y 70 and cells of 120, window 1 (x 64 to 156, y 84 to 176) lies in
    // column 0, row 0; window 2 (x 110 to 250, y 212 to 298) takes columns 0 and 1 of row 1;
    // window 3 (x 340 to 502, y 132 to 278) takes columns 2 and 3 of both rows.
    const Win wins[3] = {
        {{64, 84, 92, 92}, 0, 0, 0, 0, 0},
        {{110, 212, 140, 86}, 1, 0, 1, 1, 1},
        {{340, 132, 162, 146}, 3, 2, 3, 0, 1},
    };
    // The cells a window covers are shaded in its colour: each is one channel.
    for (const Win &w : wins) {
        QColor shade = Palette[w.colour];
        // The shade is light enough that the channel names written next still read through it.
        shade.setAlpha(55);
        // Each covered cell is filled whole, even where the window covers only part of it.
        for (int col = w.firstCol; col <= w.lastCol; ++col)
            for (int row = w.firstRow; row <= w.lastRow; ++row)
                c.fill(roundRect(screen.x() + col * cell, screen.y() + row * cell, cell, cell, 0), shade);
    }
    // Channel names first, so a window hides the names of the cells it covers.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            c.text(QRectF(screen.x() + col * cell + 4, screen.y() + row * cell + 2, 60, 16),
                   QString::fromUtf8("通道%1").arg(row * 4 + col + 1), QColor("#7C8796"), 11, false, zh,
                   Qt::AlignLeft | Qt::AlignTop);
    // Window bodies come after the shading and the names, so only the uncovered part of each
    // shaded cell shows.
    for (const Win &w : wins) {
        const QPainterPath body = roundRect(w.r.x(), w.r.y(), w.r.width(), w.r.height(), 3);
        c.fill(body, Palette[w.colour]);
        c.stroke(body, Palette[w.colour].darker(140), 1.5);
    }
    // The channel borders go over the windows: where a window crosses one it
    // takes the channels on both sides.
    const QColor gridColour("#4F7FB8");
    // Borders at x 170, 290 and 410 for the three inner column lines.
    for (int col = 1; col < 4; ++col)
        c.dashedStroke(polyline({{screen.x() + col * cell, screen.top()}, {screen.x() + col * cell, screen.bottom()}}),
                     gridColour, 1.5, 6, 4);
    // A single horizontal border at y 190 splits the two rows.
    c.dashedStroke(polyline({{screen.left(), screen.y() + cell}, {screen.right(), screen.y() + cell}}),
                 gridColour, 1.5, 6, 4);
    // The screen outline is drawn last so it sits over the shading and the dashed ends.
    c.stroke(roundRect(screen.x(), screen.y(), screen.width(), screen.height(), 0), QColor("#5C6B7D"), 2);

    // One count per window, matching the cells found above: 1 x 1, 2 x 1 and 2 x 2.
    const int channels[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const Win &w = wins[i];
        // A light plate keeps the label readable over the dashed borders.
        const double plateW = std::min(w.r.width() - 8, 96.0);
        // The 48-high plate, centred on the window, holds the name row (centre - 22 to centre) and
        // the count row (centre to centre + 22) with a little margin.
        c.fill(roundRect(w.r.center().x() - plateW / 2, w.r.center().y() - 24, plateW, 48, 6),
               QColor(255, 255, 255, 215));
        const QRectF name(w.r.x(), w.r.center().y() - 22, w.r.width(), 22);
        const QRectF count(w.r.x(), w.r.center().y(), w.r.width(), 22);
        c.text(name, QString::fromUtf8("画面%1").arg(i + 1), QColor("#1F2329"), 15, true, zh);
        c.text(count, QString::fromUtf8("占用%1个通道").arg(channels[i]), QColor("#1F2329"), 13, false, zh);
    }
    // The sum is written out as fixed text and has to be kept equal to the counts in channels.
    c.text(QRectF(50, 316, 480, 22), QString::fromUtf8("图中共占用 1 + 2 + 4 = 7 个通道"), QColor("#5C6B7D"), 13,
           false, zh);

    const char *lines[] = {
        "1. 虚线把LED屏分成若干格，每一格为一个输出通道。",
        "2. 画面盖住几格就占用几个通道：通道数 = 覆盖的列数 × 覆盖的行数。",
        "    画面只要越过一条虚线，就会多占用一列或一行的通道。",
        "3. 所有画面占用的通道之和不能超过当前型号允许的最大通道数；",
        "    超出时窗口会给出提示，请缩小、移动画面或减少画面数量。",
        "4. 浮动显示下，画面1默认为底板，占用整个LED屏的通道。",
        "5. 分割显示下，画面只能平铺，不能叠加。",
    };
    double y = 352;
    for (const char *line : lines) {
        c.text(QRectF(40, y, 520, 24), QString::fromUtf8(line), ink, 14, false, zh, Qt::AlignLeft | Qt::AlignVCenter);
        y += 33;
    }
}

// ---- Splice pictures, 240 x 135 -------------------------------------------------

const QColor OutColours[4] = {QColor("#1175D9"), QColor("#3E95EA"), QColor("#2A86E0"), QColor("#5AA6EE")};

// Tiles are numbered from 1; the colour cycles through the four OutColours, so OUT5 would take the
// first colour again.
void outTile(Canvas &c, const QRectF &r, int n)
{
    c.fill(roundRect(r.x(), r.y(), r.width(), r.height(), 3), OutColours[(n - 1) % 4]);
    c.text(r, QString("OUT%1").arg(n), Qt::white, 15, true);
}

// Same half-pixel inset as the user-mode slots, so the 1-pixel border is crisp inside 240 x 135.
void spliceFrame(Canvas &c)
{
    const QPainterPath screen = roundRect(4.5, 4.5, 231, 126, 5);
    c.fill(screen, QColor("#F4F7FB"));
    c.stroke(screen, QColor("#B8C4D4"), 1);
}

// The area the tiles share, 10 in from each side of the picture and inside the frame.
const QRectF SpliceArea(10, 10, 220, 115);
const double SpliceGap = 3;

void spliceTwoByTwo(Canvas &c)
{
    spliceFrame(c);
    // Each tile gets half of the area after one gap: w = (220 - 3) / 2 = 108.5 and h = (115 - 3) /
    // 2 = 56.
    const double w = (SpliceArea.width() - SpliceGap) / 2, h = (SpliceArea.height() - SpliceGap) / 2;
    // i % 2 picks the column and i / 2 the row, so OUT1 and OUT2 fill the top row and OUT3 and
    // OUT4 the bottom.
    for (int i = 0; i < 4; ++i)
        outTile(c, QRectF(SpliceArea.x() + (i % 2) * (w + SpliceGap), SpliceArea.y() + (i / 2) * (h + SpliceGap), w, h),
                i + 1);
}

void spliceVertical(Canvas &c)
{
    spliceFrame(c);
    // Two full-width tiles stacked, each (115 - 3) / 2 = 56 high.
    const double h = (SpliceArea.height() - SpliceGap) / 2;
    for (int i = 0; i < 2; ++i)
        outTile(c, QRectF(SpliceArea.x(), SpliceArea.y() + i * (h + SpliceGap), SpliceArea.width(), h), i + 1);
}

void spliceHorizontal(Canvas &c)
{
    spliceFrame(c);
    // Two full-height tiles side by side, each 108.5 wide.
    const double w = (SpliceArea.width() - SpliceGap) / 2;
    for (int i = 0; i < 2; ++i)
        outTile(c, QRectF(SpliceArea.x() + i * (w + SpliceGap), SpliceArea.y(), w, SpliceArea.height()), i + 1);
}

void spliceCopy(Canvas &c)
{
    spliceFrame(c);
    // Both outputs show the same whole picture.
    for (int i = 0; i < 2; ++i) {
        // Panels at x 14 and 128, each 98 wide, leave the gap from 112 to 128 that holds the
        // equals sign.
        const QRectF r(14 + i * 114, 22, 98, 66);
        c.fill(roundRect(r.x(), r.y(), r.width(), r.height(), 3), OutColours[0]);
        // The closed hill outline runs along the panel's bottom corners.
        QPainterPath hills = polyline({{r.left(), r.bottom() - 10}, {r.left() + 30, r.top() + 30},
                                       {r.left() + 52, r.top() + 46}, {r.left() + 68, r.top() + 34},
                                       {r.right(), r.bottom() - 12}, {r.right(), r.bottom()}, {r.left(), r.bottom()}},
                                      true);
        // Cutting the hills to the panel's rounded shape keeps them from spilling over its
        // corners.
        c.fill(hills.intersected(roundRect(r.x(), r.y(), r.width(), r.height(), 3)), QColor(255, 255, 255, 150));
        c.fill(circle({r.right() - 20, r.top() + 16}, 7), QColor(255, 255, 255, 210));
        // The label sits 6 below its panel, in the panel colour instead of white.
        c.text(QRectF(r.x(), r.bottom() + 6, r.width(), 22), QString("OUT%1").arg(i + 1), OutColours[0], 14, true);
    }
    c.text(QRectF(112, 22, 16, 66), "=", Slate, 20, true);
}

// ---- Test patterns, 100 x 60 -----------------------------------------------------

// Patterns are drawn hard-edged, the way the processor shows them, with a thin
// grey edge so white and black still read as pictures on a white form.
void patternEdge(Canvas &c)
{
    // With antialiasing off, the 1-pixel pen around 0, 0, 99, 59 covers exactly the outermost
    // pixels of the 100 x 60 picture.
    c.p().setRenderHint(QPainter::Antialiasing, false);
    c.p().setPen(QColor("#B8BEC6"));
    c.p().setBrush(Qt::NoBrush);
    c.p().drawRect(0, 0, 99, 59);
}

void solid(Canvas &c, const QColor &colour)
{
    // The fill covers the whole picture; the edge is drawn over it afterwards.
    c.p().fillRect(QRect(0, 0, 100, 60), colour);
    patternEdge(c);
}
void patternRed(Canvas &c) { solid(c, QColor(255, 0, 0)); }
void patternGreen(Canvas &c) { solid(c, QColor(0, 255, 0)); }
void patternBlue(Canvas &c) { solid(c, QColor(0, 0, 255)); }
void patternWhite(Canvas &c) { solid(c, QColor(255, 255, 255)); }
void patternBlack(Canvas &c) { solid(c, QColor(0, 0, 0)); }

void patternColourBars(Canvas &c)
{
    const QColor bars[8] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i) {
        // Rounding both ends of each bar makes neighbours share an edge, so the eight bars tile
        // 100 pixels with no gap: 0 to 13, 13 to 25, 25 to 38, and so on, widths alternating 13
        // and 12.
        const int x0 = qRound(i * 100 / 8.0), x1 = qRound((i + 1) * 100 / 8.0);
        c.p().fillRect(QRect(x0, 0, x1 - x0, 60), bars[i]);
    }
    patternEdge(c);
}

void patternLines(Canvas &c, bool vertical)
{
    c.p().fillRect(QRect(0, 0, 100, 60), Qt::black);
    if (vertical) {
        // Two-pixel white lines every 6 pixels starting at 2 give 17 vertical lines (x 2 to 98)
        // or, below, 10 horizontal ones (y 2 to 56).
        for (int x = 2; x < 100; x += 6)
            c.p().fillRect(QRect(x, 0, 2, 60), Qt::white);
    } else {
        for (int y = 2; y < 60; y += 6)
            c.p().fillRect(QRect(0, y, 100, 2), Qt::white);
    }
    patternEdge(c);
}
void patternVerticalLines(Canvas &c) { patternLines(c, true); }
void patternHorizontalLines(Canvas &c) { patternLines(c, false); }

}  // namespace

std::vector<Picture> screenPictures()
{
    // Each size equals its grid, so these drawings use plain pixel units; the order here need not
    // follow the resource list, because pictures() sorts the whole table by it.
    return {
        {R::UserModeUsed, 102, 72, 102, 72, userModeUsed},
        {R::UserModeEmpty, 102, 72, 102, 72, userModeEmpty},

        {R::LayoutLimits, 580, 600, 580, 600, layoutLimits},
        {R::SpliceTwoByTwo, 240, 135, 240, 135, spliceTwoByTwo},
        {R::SpliceVertical, 240, 135, 240, 135, spliceVertical},
        {R::SpliceHorizontal, 240, 135, 240, 135, spliceHorizontal},
        {R::SpliceCopy, 240, 135, 240, 135, spliceCopy},

        {R::PatternRed, 100, 60, 100, 60, patternRed},
        {R::PatternGreen, 100, 60, 100, 60, patternGreen},
        {R::PatternBlue, 100, 60, 100, 60, patternBlue},
        {R::PatternWhite, 100, 60, 100, 60, patternWhite},
        {R::PatternBlack, 100, 60, 100, 60, patternBlack},
        {R::PatternColourBars, 100, 60, 100, 60, patternColourBars},
        {R::PatternVerticalLines, 100, 60, 100, 60, patternVerticalLines},
        {R::PatternHorizontalLines, 100, 60, 100, 60, patternHorizontalLines},
    };
}
