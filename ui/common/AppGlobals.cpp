/*
 * Defines the application-folder global and the two text conversions, each a single Qt call.
 */
#include "ui/common/AppGlobals.h"

QString g_strAppDir;

std::wstring QStringToWString(const QString &text)
{
    return text.toStdWString();
}

QString WStringToQString(const std::wstring &text)
{
    return QString::fromStdWString(text);
}
