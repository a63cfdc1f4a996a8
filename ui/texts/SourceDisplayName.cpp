/*
 * Names sources and crops. SourceDisplayNames counts the sources of each group in a first pass and
 * numbers them in a second. The single-source lookup, the by-ID lookup and the crop names all go
 * through it, so a source's name depends on the whole list.
 */
#include "ui/texts/SourceDisplayName.h"

#include "JxCore/Records/JxKYRParameter.h"
#include "ui/common/AppGlobals.h"

#include <array>
#include <iterator>

namespace {

const SourceGroup *GroupOf(uint16_t type)
{
    // Type 0 and types past the table's last entry, 9, have no group.
    if (type == 0 || type >= std::size(kSourceGroups))
        return nullptr;
    return &kSourceGroups[type];
}

} // namespace

QStringList SourceDisplayNames(const SourceList &sources, SourceNameRule rule)
{
    // Group sizes must be known before naming, since a number is appended only when a group holds
    // more than one source.
    std::array<int, kSourceGroupCount> groupSize{};
    for (const auto &source : sources)
        if (const SourceGroup *group = GroupOf(source->Source_Type))
            ++groupSize[group->index];

    std::array<int, kSourceGroupCount> running{};
    QStringList names;
    names.reserve(static_cast<int>(sources.size()));
    for (const auto &source : sources) {
        const QString custom = WStringToQString(source->Source_CustName);
        const SourceGroup *group = GroupOf(source->Source_Type);
        // The running number counts named sources too.
        const int number = group ? ++running[group->index] : 0;

        if (rule == SourceNameRule::CustomNameFirst && !custom.isEmpty()) {
            names << custom;
        } else if (source->Source_Type == 0) {
            names << QString::fromLatin1(kNoSourceName);
        } else if (!group) {
            names << custom;   // a type above 9: its custom name or nothing
        } else {
            // Example: types 2 and 8 both fall in HDMI, so without custom names they become
            // "HDMI1" and "HDMI2", while a lone type 3 stays "DVI".
            const bool shared = groupSize[group->index] > 1;
            const bool useCustom = !custom.isEmpty() && (rule != SourceNameRule::CustomNameInGroupsOnly || shared);
            if (useCustom)
                names << custom;
            else
                names << QString::fromLatin1(group->name) + (shared ? QString::number(number) : QString());
        }
    }
    return names;
}

QString SourceDisplayName(const SourceList &sources, std::size_t p, SourceNameRule rule)
{
    if (p >= sources.size())
        return QString();
    // Numbering needs the whole list, so all names are built and one is picked.
    return SourceDisplayNames(sources, rule).at(static_cast<int>(p));
}

QString SourceDisplayNameById(const JxKYRModeParas &mode, uint16_t sourceId, SourceNameRule rule)
{
    uint16_t index = 0;
    if (!mode.FindSourceIndex(sourceId, index))
        return QString();
    return SourceDisplayName(mode.m_vecSource, index, rule);
}

QString DefaultCropName(const QString &sourceName, uint16_t cropNumber)
{
    // Crop number 0 shows as "crop 1".
    return sourceName + QLatin1String(" crop ") + QString::number(static_cast<int>(cropNumber) + 1);
}

QString DefaultCropName(const JxKYRCrop &crop, const JxKYRModeParas &mode, SourceNameRule rule)
{
    // An unknown Source_ID gives an empty source name, so the result then starts with " crop ".
    return DefaultCropName(SourceDisplayNameById(mode, crop.Source_ID, rule), crop.SourceCrop_ID);
}

QString CropDisplayName(const JxKYRCrop &crop, const JxKYRModeParas &mode, SourceNameRule rule)
{
    if (!crop.Crop_CustName.empty())
        return WStringToQString(crop.Crop_CustName);
    return DefaultCropName(crop, mode, rule);
}
