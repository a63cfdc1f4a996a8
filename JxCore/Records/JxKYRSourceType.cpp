// The three questions of the input-source type table, for a type number and
// for a source record's own type.

#include "JxCore/Records/JxKYRSourceType.h"

#include "JxCore/Records/JxKYRParameter.h"

// A null row, returned for type 0 and for types 10 and up, gives false, so an undefined type never
// claims an EDID.
bool SourceTypeHasEdid(uint16_t type)
{
    const SourceTypeInfo *row = FindSourceType(type);
    return row && row->bEdid != 0;
}

bool SourceTypeCanCrop(uint16_t type)
{
    const SourceTypeInfo *row = FindSourceType(type);
    return row && row->bCrop != 0;
}

bool SourceTypeCanBackup(uint16_t type)
{
    const SourceTypeInfo *row = FindSourceType(type);
    return row && row->bBackup != 0;
}

std::wstring SourceTypeName(uint16_t type)
{
    // This is tested before the lookup because FindSourceType also returns null for 0, which would
    // otherwise read as "Unknown".
    if (type == 0)
        return L"None";
    const SourceTypeInfo *row = FindSourceType(type);
    return row ? std::wstring(row->wszName) : std::wstring(L"Unknown");
}

// Answers for the record's own Source_Type through the shared table; the crop and name members
// below work the same way.
bool JxKYRSource::IsEdidEnabled() const
{
    return SourceTypeHasEdid(Source_Type);
}

bool JxKYRSource::IsCropEnabled() const
{
    return SourceTypeCanCrop(Source_Type);
}

std::wstring JxKYRSource::GetTypeName() const
{
    return SourceTypeName(Source_Type);
}
