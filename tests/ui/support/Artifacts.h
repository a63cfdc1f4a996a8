#pragma once
// Screenshots of the windows a test checks, for a reviewer to open beside
// the form they should match: build/test-artifacts/<name>.png.

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <algorithm>

inline QString SaveArtifact(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(KYR_TEST_ARTIFACTS));
    const QString path = QStringLiteral(KYR_TEST_ARTIFACTS "/") + name + QStringLiteral(".png");
    widget->grab().save(path);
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
    QDir().mkpath(QStringLiteral(KYR_TEST_ARTIFACTS));
    const QString path = QStringLiteral(KYR_TEST_ARTIFACTS "/") + name + QStringLiteral(".png");
    both.save(path);
    return path;
}
