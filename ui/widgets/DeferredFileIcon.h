#pragma once
// An icon read from its file the first time someone asks it for a size or a
// picture, not when it is made. A window icon is only drawn by a platform
// that shows one (the X11 window manager asks for every size as the window is
// created); a multi-size .ico costs milliseconds to decode, which a start-up
// on a platform without window icons need not pay.

#include <QIcon>
#include <QString>

QIcon DeferredFileIcon(const QString &fileName);
