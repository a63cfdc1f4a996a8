#pragma once
// The few globals every window shares: the application folder, the loaded
// project, and the two text conversions between the windows (QString) and
// the core (std::wstring).

#include <QString>

#include <string>

class JxKYRProject;

// The folder of the executable (forward slashes, no trailing slash); empty
// until start-up sets it. Windows build their file paths from it.
extern QString g_strAppDir;

// The loaded project; null until the main window has loaded one. The core's
// g_pCurProject under the name the windows use (JxCore/JxKYRProject.h).
extern JxKYRProject *&g_pProject;

// QString <-> std::wstring (UTF-32 on Linux), for every text handed to the core.
std::wstring QStringToWString(const QString &text);
QString WStringToQString(const std::wstring &text);
