/*
 * Builds the canvas's window colours, icon pixmaps and fonts from the palette and the icon table.
 * CustomWidget's constructor loads the icons at a 24-pixel side and the title and name fonts, and
 * keeps them for its paints.
 */
#include "ui/canvas/CanvasStyle.h"

namespace CanvasStyle {

QColor windowFill(int index)
{
    QColor c(Qt::black);
    // An index outside 0..5 keeps black, and the alpha is set either way, so index 6 gives black
    // at alpha 100.
    if (index >= 0 && index < static_cast<int>(kWindowPalette.size()))
        c = QColor(QString::fromLatin1(kWindowPalette[static_cast<std::size_t>(index)]));
    c.setAlpha(kWindowAlpha);
    return c;
}

QString iconPath(Icon icon)
{
    // Indexed by the Icon enumerators, so this order must follow the enum's order.
    static const char *const files[IconCount] = {
        "huamian1.png", "huamian2.png", "huamian3.png", "huamian4.png", "huamian5.png", "huamian6.png",
        "24.png", "32.png", "25.png", "31.png", "40.png", "lock.png", "jingzhen.png", "hei.png"};
    return QStringLiteral(":/Qss/KYR ICO/") + QString::fromLatin1(files[icon]);
}

std::array<QPixmap, IconCount> loadIcons(int side)
{
    std::array<QPixmap, IconCount> icons;
    for (int i = 0; i < IconCount; ++i) {
        QPixmap p(iconPath(static_cast<Icon>(i)));
        // A null pixmap is not scaled and is stored as it is.
        if (!p.isNull())
            p = p.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation);
        icons[static_cast<std::size_t>(i)] = p;
    }
    return icons;
}

QFont titleFont()
{
    QFont f(QStringLiteral("Microsoft YaHei"), 10, 50, false);
    f.setUnderline(false);
    return f;
}

QFont nameFont()
{
    QFont f(QStringLiteral("Microsoft YaHei"), 13);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}

QFont numberFont()
{
    return QFont(QStringLiteral("Microsoft YaHei"), 13, 50, false);
}

} // namespace CanvasStyle
