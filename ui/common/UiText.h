#pragma once
// The windows' texts are written as UTF-8 literals (most of them Chinese);
// this turns one into the QString a widget takes.

#include <QString>

inline QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
