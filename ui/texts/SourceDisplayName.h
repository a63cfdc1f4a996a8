#pragma once
// How every window names an input source and a crop.
//
// A source is named after the group of its input type ("DP", "HDMI" for types
// 2, 8 and 9 together, "DVI", "VGA", "CV", "EXT", "USB"), followed directly by
// its running number within the group when the list holds more than one
// source of that group. A custom name (Source_CustName) replaces it, except
// for type 0, which is always "None"; a type above 9 without a custom name has
// no name. A crop
// without a custom name is "<source name> crop <number + 1>".

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class JxKYRCrop;
class JxKYRModeParas;
class JxKYRSource;

using SourceList = std::vector<std::unique_ptr<JxKYRSource>>;

// Where a source's custom name (Source_CustName) takes the place of the rule.
enum class SourceNameRule {
    // The custom name of a source of type 1 and above (type 0 stays "None").
    Standard,
    // The custom name for every type, type 0 included; the rule only without one.
    CustomNameFirst,
    // The custom name only when the source's group holds more than one source
    // (a source alone in its group shows the bare group name).
    CustomNameInGroupsOnly,
};

struct SourceGroup
{
    const char *name;
    int index;          // sources of one index share the running numbers
};

// Group of each input type, indexed by Source_Type (index 0 unused).
constexpr SourceGroup kSourceGroups[] = {
    {"", -1}, {"DP", 0}, {"HDMI", 1}, {"DVI", 2}, {"VGA", 3}, {"CV", 4}, {"EXT", 5}, {"USB", 6}, {"HDMI", 1}, {"HDMI", 1},
};
constexpr int kSourceGroupCount = 7;
constexpr const char *kNoSourceName = "None";

// The names of all sources of the list, in list order, computed in one pass.
QStringList SourceDisplayNames(const SourceList &sources, SourceNameRule rule = SourceNameRule::Standard);
// The name of the source at position p (empty when p is outside the list).
QString SourceDisplayName(const SourceList &sources, std::size_t p, SourceNameRule rule = SourceNameRule::Standard);
// The name of the source with this Source_ID in the mode record (empty when
// the record has no such source).
QString SourceDisplayNameById(const JxKYRModeParas &mode, uint16_t sourceId,
                              SourceNameRule rule = SourceNameRule::Standard);

// "<source name> crop <cropNumber + 1>".
QString DefaultCropName(const QString &sourceName, uint16_t cropNumber);
// The default name of a crop: its source's name (looked up by Source_ID) and
// its SourceCrop_ID + 1.
QString DefaultCropName(const JxKYRCrop &crop, const JxKYRModeParas &mode,
                        SourceNameRule rule = SourceNameRule::Standard);
// A crop's custom name when it has one, else its default name.
QString CropDisplayName(const JxKYRCrop &crop, const JxKYRModeParas &mode,
                        SourceNameRule rule = SourceNameRule::Standard);
