#pragma once
// Screenshots of the windows a test checks, for a reviewer to open beside
// the form they should match: build/test-artifacts/<name>.png.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <algorithm>

// Whether the test runs on an X server (tests/ui/on-xvfb.sh) rather than
// offscreen: there the window system places and sizes the windows, and a
// picture of the screen shows them as they stand.
inline bool OnXServer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The widget as the operator sees it: a label whose text a test has just set
// is laid out once its layout's request is handled, so the picture is taken
// after that rather than with the text clipped to the old text's width.
inline QPixmap GrabForArtifact(QWidget *widget)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return widget->grab();
}

// Where the picture called name goes, its folder made.
inline QString ArtifactPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(KYR_TEST_ARTIFACTS));
    return QStringLiteral(KYR_TEST_ARTIFACTS "/") + name + QStringLiteral(".png");
}

inline QString SaveArtifact(QWidget *widget, const QString &name)
{
    const QString path = ArtifactPath(name);
    GrabForArtifact(widget).save(path);
    return path;
}

// Two grabs side by side in one picture (a state beside another), with a
// gap between them.
inline QString SaveArtifactPair(const QPixmap &left, const QPixmap &right, const QString &name)
{
    QPixmap both(left.width() + 16 + right.width(), std::max(left.height(), right.height()));
    both.fill(Qt::darkGray);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width() + 16, 0, right);
    painter.end();
    const QString path = ArtifactPath(name);
    both.save(path);
    return path;
}
