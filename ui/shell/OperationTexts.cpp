/*
 * Turns a send type, a stage and a step argument into progress text by looking codes up in the
 * header's tables. OperationName tries stage STEP_OPERATION first, then the fixed stage texts,
 * then the user-mode prefixes, then the firmware prefixes. A stage in none of them gives an empty
 * text, which ProgressLineText returns without its wait suffix.
 */
#include "ui/shell/OperationTexts.h"

#include <iterator>

namespace {

// The first entry with a matching code wins; nullptr when none matches.
template <std::size_t N>
const char *Lookup(const CodeText (&table)[N], int code)
{
    for (const CodeText &entry : table)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

} // namespace

QString OperationShortName(uint16_t sendType)
{
    const char *text = Lookup(kSendTypeLabels, sendType);
    return text ? QString::fromUtf8(text) : QString();
}

QString FirmwarePartSuffix(uint16_t part)
{
    // Parts from 13 on are past the table and get no suffix.
    if (part >= std::size(kFirmwarePartSuffixes))
        return QString();
    return QString::fromUtf8(kFirmwarePartSuffixes[part]);
}

QString OperationName(uint16_t sendType, int stage, uint16_t stepArg)
{
    if (stage == STEP_OPERATION)
        return OperationShortName(sendType);
    if (const char *text = Lookup(kStageTexts, stage))
        return QString::fromUtf8(text);
    if (const char *prefix = Lookup(kUserModeStagePrefixes, stage)) {
        QString result = QString::fromUtf8(prefix);
        if (stepArg != 0)
            result += QString::number(stepArg);
        return result + QString::fromUtf8(kUserModeStageSuffix);
    }
    if (const char *prefix = Lookup(kFirmwareStagePrefixes, stage))
        return QString::fromUtf8(prefix) + FirmwarePartSuffix(stepArg);
    return QString();
}

QString ProgressLineText(uint16_t sendType, int stage, uint16_t stepArg)
{
    const QString text = OperationName(sendType, stage, stepArg);
    return text.isEmpty() ? text : text + QString::fromUtf8(kProgressWaitSuffix);
}
