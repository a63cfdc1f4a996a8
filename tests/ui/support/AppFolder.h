#pragma once
// An application folder of a test's own: the shipped Configuration/ copied
// in, g_strAppDir and the core's catalogue pointing at it, so the windows
// find their default project below it and a connect finds the models.

#include "JxCore/Records/JxKYRDeviceList.h"
#include "ui/program/AppStartup.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TestAppFolder
{
public:
    TestAppFolder()
    {
        m_ok = m_dir.isValid() && QDir().mkpath(path() + QStringLiteral("/Configuration"));
        const QDir shipped(QStringLiteral(KYR_CONFIGURATION_DIR));
        for (const QString &xml : shipped.entryList({QStringLiteral("*.xml")}, QDir::Files))
            m_ok = m_ok && QFile::copy(shipped.filePath(xml), path() + QStringLiteral("/Configuration/") + xml);
        g_strAppDir = path();
        m_ok = m_ok && InitDeviceCatalog(QStringToWString(path() + QStringLiteral("/")));
    }

    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    QString projectPath() const { return file(QStringLiteral("project/default.jxvppr")); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
