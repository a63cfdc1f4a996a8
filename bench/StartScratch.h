#pragma once
// The scratch folder of a start benchmark: program folders below it, each
// with the shipped device catalogue and model files (Configuration/) and a
// default project written by the program's own project code, and the data
// folder the children's file association goes to (never the user's).
// Header only: every .cpp of this folder becomes a program of its own.

#include "Protocol/Common/TextCodec.h"

#include "BenchProject.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace bench {

struct StartScratch
{
    StartScratch() { QDir(dir.path()).mkpath(QStringLiteral("xdg")); }

    std::string appDir(const char *name) const { return (dir.path() + QLatin1Char('/') + name).toStdString(); }
    std::string xdg() const { return (dir.path() + QStringLiteral("/xdg")).toStdString(); }

    // The program folder name with the catalogue and model files; false
    // where one could not be copied.
    bool makeProgramFolder(const char *name) const
    {
        const QString configuration = QString::fromStdString(appDir(name)) + QStringLiteral("/Configuration/");
        if (!QDir().mkpath(configuration))
            return false;
        const QString source = QStringLiteral(KYR_CONFIGURATION_DIR "/");
        for (const QString &xml : QDir(source).entryList({QStringLiteral("*.xml")}))
            if (!QFile::copy(source + xml, configuration + xml))
                return false;
        return true;
    }

    // Its default project of count processors; false where it cannot be
    // written.
    bool writeProject(const char *name, int count) const
    {
        return benchproject::LoadCatalogue(appDir(name) + "/") &&
               benchproject::WriteProject(Utf8ToWide(appDir(name) + "/project/default.jxvppr"), count);
    }

    QTemporaryDir dir;
};

} // namespace bench
