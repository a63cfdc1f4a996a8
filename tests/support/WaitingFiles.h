#pragma once
// The bytes the save tests put at a path and under a save's waiting and
// temporary names, and what they tell FinishInterruptedSaves of a waiting
// file.

#include "Protocol/Common/FileReplace.h"

#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace testsupport {

// A save's own file, and one someone edited by hand.
inline const QByteArray kOurs = "<jxkyr><Address>1</Address></jxkyr>\n";
inline const QByteArray kTheirs = "<jxkyr><Address>2</Address><!-- edited by hand --></jxkyr>\n";

// What the caller tells FinishInterruptedSaves of a waiting file: whether
// it reads as a whole file of its kind - here, one element from start to
// end.
inline std::optional<UnusedWaitingFile::Why> readsWhole(const std::string &file)
{
    const QByteArray bytes = readFile(QString::fromStdString(file));
    if (bytes.startsWith("<jxkyr>") && bytes.endsWith("</jxkyr>\n"))
        return std::nullopt;
    return UnusedWaitingFile::Why::NotWhole;
}

} // namespace testsupport
