#include "ui/canvas/CanvasControllerAccess.h"

#include "JxCore/JxKYRClamp.h"
#include "JxCore/JxKYRController.h"

namespace CanvasControllerAccess {

JxKYRModeParas *currentMode(const JxKYRController *controller)
{
    return controller ? controller->CurrentMode.get() : nullptr;
}

int windowCountLimit(const JxKYRController *controller)
{
    return controller && controller->DeviceCaps ? controller->DeviceCaps->Range_Win_Count : 0;
}

QString signalText(JxKYRController *controller, int index)
{
    if (controller && index >= 0 && index <= 0xFFFF) {
        bool present = false;
        SignalInfo info;
        if (controller->GetWinSignal(static_cast<uint16_t>(index), present, info) == 0 && present)
            return QStringLiteral("%1x%2@%3Hz").arg(info.Width).arg(info.Height).arg(info.Freq);
    }
    return QStringLiteral("无信号");
}

void clampWindowRect(const JxKYRController *controller, ClampOrder order, uint16_t &x, uint16_t &y, uint16_t &w,
                     uint16_t &h)
{
    if (!controller || !controller->CurrentMode || !controller->DeviceCaps)
        return;
    WinRange_Info r;
    controller->GetWinRange(r);
    if (order == ClampOrder::SizeFirst) {
        ClampWinW(r, x, w);
        ClampWinH(r, y, h);
    } else {
        ClampWinX(r, x, w);
        ClampWinY(r, y, h);
    }
}

namespace {

// INTERIM copy of the shell's source naming rule: the group name of the
// input type, numbered within its group when the list holds more than one.
int groupOf(uint16_t type)
{
    switch (type) {
    case 1: return 0;                   // DP
    case 2: case 8: case 9: return 1;   // HDMI
    case 3: return 2;                   // DVI
    case 4: return 3;                   // VGA
    case 5: return 4;                   // CV
    case 6: return 5;                   // EXT
    case 7: return 6;                   // USB
    default: return -1;
    }
}

QString displayName(const JxKYRModeParas &mode, int position)
{
    static const char *const groups[] = {"DP", "HDMI", "DVI", "VGA", "CV", "EXT", "USB"};
    const JxKYRSource *source = mode.GetSource(static_cast<std::size_t>(position));
    if (!source)
        return QString();
    if (source->Source_Type == 0)
        return QStringLiteral("None");
    const int group = groupOf(source->Source_Type);
    if (group < 0)
        return QString();
    int total = 0, number = 0;
    for (std::size_t i = 0; i < mode.m_vecSource.size(); ++i)
        if (groupOf(mode.m_vecSource[i]->Source_Type) == group) {
            ++total;
            if (static_cast<int>(i) <= position)
                ++number;
        }
    QString name = QString::fromLatin1(groups[group]);
    if (total > 1)
        name += QString::number(number);
    return name;
}

} // namespace

QString sourceName(const JxKYRModeParas &mode, int position)
{
    const JxKYRSource *source = mode.GetSource(static_cast<std::size_t>(position));
    if (!source)
        return QString();
    if (!source->Source_CustName.empty())
        return QString::fromStdWString(source->Source_CustName);
    return displayName(mode, position);
}

} // namespace CanvasControllerAccess
