#pragma once
// What the canvas's translation units (set-up and data slots, painting, hit
// tests, editing) share and no one else uses.

#include <QString>

namespace CustomWidgetInternal {

// A window's label text: its LED rectangle as "[x,y] wxh".
inline QString labelFor(int x, int y, int w, int h)
{
    return QStringLiteral("[%1,%2] %3x%4").arg(x).arg(y).arg(w).arg(h);
}

} // namespace CustomWidgetInternal
