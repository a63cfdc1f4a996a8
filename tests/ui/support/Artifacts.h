#pragma once
// Screenshots of the windows a test checks, for a reviewer to open beside
// the form they should match: build/test-artifacts/<name>.png.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

inline QString SaveArtifact(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(KYR_TEST_ARTIFACTS));
    const QString path = QStringLiteral(KYR_TEST_ARTIFACTS "/") + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}
