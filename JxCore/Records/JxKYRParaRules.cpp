// Parameter rules: the members of the records that keep a parameter set
// within what the model supports, the lookups and the deep assignments.

#include "JxCore/Records/JxKYRParaRules.h"

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace {

// Crops made for every crop-capable source start as the full default picture.
std::unique_ptr<JxKYRCrop> NewCrop(uint16_t sourceId)
{
    // Shared by the default constructor and ClampToCaps, so crops added either way start from the
    // same values; only the source id varies.
    return std::make_unique<JxKYRCrop>(sourceId, 0, 0, 0, 1024, 768, false, std::wstring());
}

// Element rule of the assignments: assign the elements both lists have,
// append copies of the other's further elements, drop our surplus from the
// end. Elements assigned in place keep their address.
template <typename T>
void AssignList(std::vector<std::unique_ptr<T>> &to, const std::vector<std::unique_ptr<T>> &from)
{
    // Example: with 3 elements here and 5 in the other list, the first 3 are assigned in place and
    // copies of the last 2 are appended. With 5 here and 2 there, 2 are assigned and the last 3
    // are destroyed. An empty slot in the other list's surplus appends a default-constructed
    // element.
    const std::size_t common = std::min(to.size(), from.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (to[i] && from[i])
            *to[i] = *from[i];
        else if (from[i])
            to[i] = std::make_unique<T>(*from[i]);
    }
    for (std::size_t i = common; i < from.size(); ++i)
        to.push_back(from[i] ? std::make_unique<T>(*from[i]) : std::make_unique<T>());
    if (to.size() > from.size())
        to.resize(from.size());
}

// Position of a new window along one axis: 10 pixels per window, pulled back
// so the window ends at the LED edge, and never before 0 when the window is
// larger than the LED area (a minimum above the LED size must not wrap).
uint16_t StaggeredPosition(uint16_t n, uint16_t size, uint16_t led)
{
    // Computed in 32 bits, so neither 10 x n nor pos + size wraps. Example with a 500-wide window
    // on a 1024-wide LED: window 3 starts at 30. Window 60 would start at 600 and end past 1024,
    // so it is pulled back to 524. A 1200-wide window starts at 0.
    const uint32_t pos = 10u * n;
    if (pos + size <= led)
        return static_cast<uint16_t>(pos);
    return size >= led ? 0 : static_cast<uint16_t>(led - size);
}

} // namespace

// Every part gets base, the first part also gets extra (the remainder rounded down to a unit, but
// at least one unit), and the last part ends at length. Example: 1000 in 3 parts of unit 16 gives
// base 320, remainder 40 and extra 32, so the parts are 0+352, 352+320 and 672+328.
void SplitLength(uint16_t length, uint16_t parts, uint16_t unit, uint16_t index, uint16_t &start, uint16_t &size)
{
    start = 0;
    size = 0;
    // Zero parts, or an index past the last part, gives an empty part at 0.
    if (parts == 0 || index >= parts)
        return;
    // 32-bit throughout: parts * unit overflows 16 bits for large units.
    const uint32_t L = length;
    const uint32_t u = unit == 0 ? 1 : unit;
    const uint32_t n = parts;
    const uint32_t base = u * (L / (n * u));
    const uint32_t rem = L % (n * u);
    // A remainder smaller than one unit still gives the first part a whole unit. For 101 in 2
    // parts of unit 16 the remainder is 5 and extra is 16, so the parts are 64 and 37.
    const uint32_t extra = rem == 0 ? 0 : std::max(u * (rem / u), u);

    uint32_t s = index == 0 ? 0 : extra + index * base;
    uint32_t e;
    if (index == n - 1)
        e = L; // the last part takes the rest
    else
        e = s + (index == 0 ? base + extra : base);
    // These clamps keep each part inside length and never let the end fall before the start, so
    // the size cannot wrap.
    s = std::min(s, L);
    e = std::min(std::max(e, s), L);
    start = static_cast<uint16_t>(s);
    size = static_cast<uint16_t>(e - s);
}

// ---- default parameter set ---------------------------------------------------

JxKYRModeParas::JxKYRModeParas(JxKYRDeviceCaps *caps, uint16_t family) : JxKYRModeParas(static_cast<const JxKYRModeParas *>(nullptr))
{
    // With no capability record nothing is added here; the set stays as the delegated constructor
    // left it.
    if (!caps)
        return;

    // The counts are clamped in the caller's capability record itself, so later readers of caps
    // see the clamped values.
    if (caps->Range_LED_OutCount > KYR_MAX_OUTPUTS)
        caps->Range_LED_OutCount = KYR_MAX_OUTPUTS;
    // A single output is represented by an empty output list, as in ClampToCaps. Two or more
    // outputs all start as the full LED area.
    if (caps->Range_LED_OutCount >= 2) {
        for (uint16_t i = 0; i < caps->Range_LED_OutCount; ++i)
            m_vecOutput.push_back(std::make_unique<JxKYROutput>(i, 0, 0, LED_W, LED_H));
    }

    // A slot's index becomes the source id and its value the source type, so at most 65536 slots
    // are used, all of which fit a uint16_t. Type 0 means no source. Example: {5, 0, 7} gives
    // source 0 of type 5 and source 2 of type 7.
    const std::size_t slots = std::min<std::size_t>(caps->Range_Source_List.size(), 0x10000);
    for (std::size_t s = 0; s < slots; ++s) {
        const uint16_t type = caps->Range_Source_List[s];
        if (type != 0)
            m_vecSource.push_back(std::make_unique<JxKYRSource>(static_cast<uint16_t>(s), type));
    }

    if (caps->Range_Win_Count > KYR_MAX_WINDOWS)
        caps->Range_Win_Count = KYR_MAX_WINDOWS;
    // Windows show the first source (0 when there is none) at half the LED size, staggered 10
    // pixels per window; window 3 starts at (30, 30).
    const uint16_t firstSource = GetFirstSourceId();
    for (uint16_t i = 0; i < caps->Range_Win_Count; ++i) {
        const uint16_t pos = static_cast<uint16_t>(10 * i);
        m_vecWindow.push_back(std::make_unique<JxKYRWindow>(i, firstSource, pos, pos, LED_W / 2, LED_H / 2));
    }

    if (caps->Range_Crop_Count > KYR_MAX_CROPS)
        caps->Range_Crop_Count = KYR_MAX_CROPS;
    // Example: two crop-capable sources and four windows with Enable_WinCrop give eight crops
    // cycling through the two sources, cut at KYR_MAX_CROPS. Without Enable_WinCrop the same
    // sources give two crops.
    if (family < 4) {
        // Older families keep one crop per crop-capable source, once or once
        // per window. The list limit holds here too.
        const uint16_t passes = caps->Enable_WinCrop ? caps->Range_Win_Count : 1;
        for (uint16_t pass = 0; pass < passes; ++pass)
            for (const auto &source : m_vecSource)
                if (source->IsCropEnabled() && m_vecCrop.size() < KYR_MAX_CROPS)
                    m_vecCrop.push_back(NewCrop(source->Source_ID));
    } else {
        // Newer families get Range_Crop_Count crops, all starting on source 0.
        for (uint16_t i = 0; i < caps->Range_Crop_Count; ++i)
            m_vecCrop.push_back(NewCrop(0));
    }
}

// ---- clamping -----------------------------------------------------------------

void JxKYRModeParas::ClampToCaps(JxKYRDeviceCaps *caps, uint32_t family)
{
    // The steps run in order. The LED size comes first because windows added in step 5 are sized
    // from it. Sources come before windows and crops, which take source ids from the reordered
    // list.
    if (!caps)
        return;

    // 1. LED size (a minimum above the maximum, as a processor may report
    // them, gives the maximum either way: clamped again, the size stays)
    if (LED_W > caps->Max_Width)
        LED_W = caps->Max_Width;
    else if (LED_W < caps->Range_LED_W_Min)
        LED_W = std::min(caps->Range_LED_W_Min, caps->Max_Width);
    // Height follows the same rule as width: Max_Height 1080 with Range_LED_H_Min 2000 turns 500
    // into 1080, and a second pass keeps 1080.
    if (LED_H > caps->Max_Height)
        LED_H = caps->Max_Height;
    else if (LED_H < caps->Range_LED_H_Min)
        LED_H = std::min(caps->Range_LED_H_Min, caps->Max_Height);

    // 2. picture quality: an index of 16 or more is never allowed
    const uint16_t mask = caps->Range_ImageQuality;
    // The >= 16 test comes first, so the shift only sees 0..15. A disallowed index becomes the
    // lowest allowed one: mask 0x6 turns 0 into 1, and mask 0 gives 0.
    if (ImageQuality >= 16 || !(mask & (1u << ImageQuality))) {
        ImageQuality = 0;
        for (uint16_t bit = 0; bit < 16; ++bit)
            if (mask & (1u << bit)) {
                ImageQuality = bit;
                break;
            }
    }

    // 3. outputs (rectangles are not re-split here)
    if (caps->Range_LED_OutCount > KYR_MAX_OUTPUTS)
        caps->Range_LED_OutCount = KYR_MAX_OUTPUTS;
    // One output or none means an empty output list. Otherwise missing outputs are added with ids
    // equal to their position, copying the first output's rectangle (the full LED when the list
    // was empty), and surplus outputs are cut from the end.
    const uint16_t outCount = caps->Range_LED_OutCount;
    if (outCount <= 1) {
        m_vecOutput.clear();
    } else {
        while (m_vecOutput.size() < outCount) {
            const uint16_t id = static_cast<uint16_t>(m_vecOutput.size());
            if (m_vecOutput.empty())
                m_vecOutput.push_back(std::make_unique<JxKYROutput>(id, 0, 0, LED_W, LED_H));
            else {
                const JxKYROutput &first = *m_vecOutput.front();
                m_vecOutput.push_back(std::make_unique<JxKYROutput>(id, first.Output_X, first.Output_Y,
                                                                    first.Output_W, first.Output_H));
            }
        }
        // After the loop the list is at least outCount long, so this only shrinks it.
        m_vecOutput.resize(outCount);
    }

    // 3b. the output-channel grid
    BoundGrid(caps);

    // 4. sources follow the model's slot list; unknown ids stay behind
    std::size_t p = 0;
    // p is the next position in model order. Each slot with a type ends at p: a found source is
    // swapped there with its type updated, and a missing one is inserted. Example: slots {5, 0, 7}
    // and sources [2, 1, 9] give [0, 2, 9]. Source 0 is inserted, 1 is erased for its 0 type, 2
    // gets type 7, and 9, unknown to the list, stays at the end.
    const std::size_t slots = std::min<std::size_t>(caps->Range_Source_List.size(), 0x10000);
    for (std::size_t s = 0; s < slots; ++s) {
        const uint16_t id = static_cast<uint16_t>(s);
        const uint16_t type = caps->Range_Source_List[s];
        auto it = std::find_if(m_vecSource.begin(), m_vecSource.end(),
                               [id](const std::unique_ptr<JxKYRSource> &src) { return src->Source_ID == id; });
        if (type == 0) {
            if (it != m_vecSource.end())
                m_vecSource.erase(it);
            continue;
        }
        if (it != m_vecSource.end()) {
            (*it)->Source_Type = type;
            const std::size_t at = static_cast<std::size_t>(it - m_vecSource.begin());
            if (at != p)
                std::swap(m_vecSource[at], m_vecSource[p]);
        } else {
            m_vecSource.insert(m_vecSource.begin() + static_cast<std::ptrdiff_t>(p),
                               std::make_unique<JxKYRSource>(id, type));
        }
        ++p;
    }

    // 5. windows
    if (caps->Range_Win_Count > KYR_MAX_WINDOWS)
        caps->Range_Win_Count = KYR_MAX_WINDOWS;
    // Surplus windows are cut from the end. New windows show the first source after the reordering
    // above and are at least the window minimum. On a 1920x1080 LED with minima of 64, a new
    // window is 960x540, and window 2 starts at (20, 20).
    const uint16_t winCount = caps->Range_Win_Count;
    if (m_vecWindow.size() > winCount)
        m_vecWindow.resize(winCount);
    const uint16_t firstSource = GetFirstSourceId();
    const uint16_t w = std::max<uint16_t>(LED_W / 2, caps->Range_Win_W_Min);
    const uint16_t h = std::max<uint16_t>(LED_H / 2, caps->Range_Win_H_Min);
    while (m_vecWindow.size() < winCount) {
        const uint16_t n = static_cast<uint16_t>(m_vecWindow.size());
        m_vecWindow.push_back(std::make_unique<JxKYRWindow>(n, firstSource, StaggeredPosition(n, w, LED_W),
                                                            StaggeredPosition(n, h, LED_H), w, h));
    }

    // 6. crops
    if (caps->Range_Crop_Count > KYR_MAX_CROPS)
        caps->Range_Crop_Count = KYR_MAX_CROPS;
    std::size_t target;
    // Families up to 3 keep one crop per crop-capable source and pass, and existing crops are
    // re-pointed in order. Sources 1 and 4 with Enable_WinCrop and 3 windows give 6 crops on
    // sources 1, 4, 1, 4, 1, 4. Family 4 grows to Range_Crop_Count with crops on source 0; any
    // higher family is only cut down to that count.
    if (family <= 3) {
        std::vector<uint16_t> cropSources;
        for (const auto &source : m_vecSource)
            if (source->IsCropEnabled())
                cropSources.push_back(source->Source_ID);
        const std::size_t passes = caps->Enable_WinCrop ? caps->Range_Win_Count : 1;
        target = std::min(cropSources.size() * passes, KYR_MAX_CROPS);
        std::size_t i = 0;
        for (std::size_t pass = 0; pass < passes && i < target; ++pass)
            for (std::size_t j = 0; j < cropSources.size() && i < target; ++j, ++i) {
                if (i < m_vecCrop.size())
                    m_vecCrop[i]->Source_ID = cropSources[j];
                else
                    m_vecCrop.push_back(NewCrop(cropSources[j]));
            }
    } else if (family == 4) {
        target = caps->Range_Crop_Count;
        while (m_vecCrop.size() < target)
            m_vecCrop.push_back(NewCrop(0));
    } else {
        target = caps->Range_Crop_Count;
    }
    if (m_vecCrop.size() > target)
        m_vecCrop.resize(target);
}

void JxKYRModeParas::BoundGrid(const JxKYRDeviceCaps *caps)
{
    if (!m_pOCH)
        return;
    // The product is taken in 32 bits because two 16-bit counts can exceed 16 bits. A grid with
    // more cells than Range_OCH_Count is dropped entirely rather than shrunk: 4 x 3 = 12 cells
    // against a limit of 8 drops it. Without caps the limit is 0, so only a grid of 0 cells
    // survives.
    const uint32_t cells = uint32_t(m_pOCH->OCH_H_Count) * m_pOCH->OCH_V_Count;
    if (cells > (caps ? caps->Range_OCH_Count : 0u))
        m_pOCH.reset();
}

// ---- outputs --------------------------------------------------------------------

void JxKYRModeParas::SplitOutputs(const SplicRange &range)
{
    // Outputs are laid out only for a nonzero LED_Mode and at least one output. A single output
    // always covers the whole LED, whatever the mode.
    const std::size_t n = m_vecOutput.size();
    if (LED_Mode == 0 || n == 0)
        return;
    const uint16_t uw = range.Splic_Out_W_Increment;
    const uint16_t uh = range.Splic_Out_H_Increment;
    auto whole = [this](JxKYROutput &o) {
        o.Output_X = 0;
        o.Output_Y = 0;
        o.Output_W = LED_W;
        o.Output_H = LED_H;
    };
    if (n == 1) {
        whole(*m_vecOutput[0]);
        return;
    }
    // Mode 1 is a 2 x 2 grid and needs exactly four outputs; otherwise the rectangles stay as they
    // are. Mode 2 stacks outputs vertically at full width, and mode 3 places them side by side at
    // full height. Each split uses the range's output step as its unit.
    switch (LED_Mode) {
    case 1: {
        if (n != 4)
            return;
        // outputs 0..3: top left, bottom left, top right, bottom right
        for (uint16_t j = 0; j < 4; ++j) {
            JxKYROutput &o = *m_vecOutput[j];
            // j / 2 picks the column and j % 2 the row, which gives the order described above.
            SplitLength(LED_W, 2, uw, j / 2, o.Output_X, o.Output_W);
            SplitLength(LED_H, 2, uh, j % 2, o.Output_Y, o.Output_H);
        }
        return;
    }
    case 2:
        for (uint16_t j = 0; j < n; ++j) {
            JxKYROutput &o = *m_vecOutput[j];
            o.Output_X = 0;
            o.Output_W = LED_W;
            SplitLength(LED_H, static_cast<uint16_t>(n), uh, j, o.Output_Y, o.Output_H);
        }
        return;
    case 3:
        for (uint16_t j = 0; j < n; ++j) {
            JxKYROutput &o = *m_vecOutput[j];
            o.Output_Y = 0;
            o.Output_H = LED_H;
            // Example: LED_W 1000, three outputs and a width step of 16 give x positions 0, 352
            // and 672 with widths 352, 320 and 328.
            SplitLength(LED_W, static_cast<uint16_t>(n), uw, j, o.Output_X, o.Output_W);
        }
        return;
    default: // 4 (copied output) and anything higher
        for (auto &o : m_vecOutput)
            whole(*o);
        return;
    }
}

namespace {

// Mode 1 lets only the top-left and bottom-right outputs of the 2 x 2 grid be resized. The stacked
// mode matching the dimension (2 for height, 3 for width) lets any output be resized, except that
// with two outputs only the first one can be. Any other mode, or fewer than two outputs, allows
// nothing.
bool CanEditOutputSize(std::size_t count, uint16_t mode, uint16_t index, uint16_t stackMode)
{
    if (count < 2 || index >= count)
        return false;
    if (mode == 1)
        return count == 4 && (index == 0 || index == 3);
    if (mode == stackMode)
        return count != 2 || index == 0;
    return false;
}

} // namespace

bool JxKYRModeParas::CanEditOutputHeight(uint16_t index) const
{
    return CanEditOutputSize(m_vecOutput.size(), LED_Mode, index, 2);
}

bool JxKYRModeParas::CanEditOutputWidth(uint16_t index) const
{
    return CanEditOutputSize(m_vecOutput.size(), LED_Mode, index, 3);
}

bool JxKYRModeParas::CanEditOutputPosition(uint16_t) const
{
    // Never editable, for any output.
    return false;
}

// ---- window levels ----------------------------------------------------------------

void JxKYRModeParas::NormalizeWindowLevels()
{
    // Gives the windows the distinct levels 0..n-1. The first window claiming a level keeps it,
    // later claimants are duplicates, and levels of n or more are out of range.
    const std::size_t n = m_vecWindow.size();
    if (n == 0)
        return;
    if (n == 1) {
        m_vecWindow[0]->Window_Level = 0;
        return;
    }

    static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
    std::vector<std::size_t> slot(n, kEmpty);   // slot (level) -> window index
    std::vector<std::size_t> duplicates, outOfRange;
    for (std::size_t w = 0; w < n; ++w) {
        const std::size_t level = m_vecWindow[w]->Window_Level;
        if (level >= n)
            outOfRange.push_back(w);
        else if (slot[level] == kEmpty)
            slot[level] = w;
        else
            duplicates.push_back(w);
    }
    auto lowestEmpty = [&slot]() {
        return static_cast<std::size_t>(std::find(slot.begin(), slot.end(), kEmpty) - slot.begin());
    };

    // A duplicate is placed next to its level, the windows between it and the
    // nearest gap shifting over by one.
    for (std::size_t d : duplicates) {
        // Example: with levels [1, 1, 2] the gap 0 lies below, so window 0 moves down to 0 and the
        // duplicate, window 1, takes level 1. With [0, 0, 1, 7] the gap 2 lies above, so window 2
        // moves up to 2 and window 1 takes level 1.
        const std::size_t level = m_vecWindow[d]->Window_Level;
        const std::size_t e = lowestEmpty();
        if (e < level) {
            for (std::size_t k = e + 1; k <= level; ++k)
                slot[k - 1] = slot[k];
            slot[level] = d;
        } else if (e > level) {
            for (std::size_t k = e - 1; k > level; --k)
                slot[k + 1] = slot[k];
            slot[level + 1] = d;
        } else {
            slot[level] = d; // its level has become free meanwhile
        }
    }

    // Windows beyond the last level take the top slots, in ascending order of
    // their old levels; the others keep their relative order.
    while (!outOfRange.empty()) {
        // There are exactly as many gaps as out-of-range windows, so a gap always exists. The
        // slots above it move down by one, and the out-of-range window with the lowest old level
        // takes the top, to be pushed down by the next one. In the example [0, 0, 1, 7], window 3
        // ends at level 3.
        const std::size_t e = lowestEmpty();
        for (std::size_t k = e + 1; k < n; ++k)
            slot[k - 1] = slot[k];
        slot[n - 1] = kEmpty;
        auto pick = std::min_element(outOfRange.begin(), outOfRange.end(), [this](std::size_t a, std::size_t b) {
            return m_vecWindow[a]->Window_Level < m_vecWindow[b]->Window_Level;
        });
        slot[n - 1] = *pick;
        outOfRange.erase(pick);
    }

    // Levels are written back only at the end, so the old levels stay readable for the ordering
    // above.
    for (std::size_t level = 0; level < n; ++level)
        if (slot[level] != kEmpty)
            m_vecWindow[slot[level]]->Window_Level = static_cast<uint16_t>(level);
}

// ---- lookups ------------------------------------------------------------------------

bool JxKYRModeParas::FindSourceIndex(uint16_t sourceId, uint16_t &index) const
{
    // The result is a position in m_vecSource, not an id. On failure index is 0, which is also a
    // usable position, so callers must test the return value.
    for (std::size_t i = 0; i < m_vecSource.size(); ++i)
        if (m_vecSource[i]->Source_ID == sourceId) {
            index = static_cast<uint16_t>(i);
            return true;
        }
    index = 0;
    return false;
}

uint16_t JxKYRModeParas::GetFirstSourceId() const
{
    // Returns 0 when there are no sources, the same value as a real source with id 0.
    return m_vecSource.empty() ? 0 : m_vecSource.front()->Source_ID;
}

uint16_t JxKYRModeParas::CountCropSources() const
{
    return static_cast<uint16_t>(std::count_if(m_vecSource.begin(), m_vecSource.end(),
                                               [](const std::unique_ptr<JxKYRSource> &s) { return s->IsCropEnabled(); }));
}

// n counts crop-capable sources from 0 in list order; the result is 0 when there are not that
// many.
uint16_t JxKYRModeParas::GetCropSourceId(uint16_t n) const
{
    uint16_t seen = 0;
    for (const auto &source : m_vecSource)
        if (source->IsCropEnabled()) {
            if (seen == n)
                return source->Source_ID;
            ++seen;
        }
    return 0;
}

void JxKYRModeParas::FindWindowsByCrop(uint16_t cropIndex, std::vector<uint16_t> &windows) const
{
    windows.clear();
    // Window_Source is compared with the crop index, the way ResolveWindowSource reads it for crop
    // windows. The result lists window positions.
    for (std::size_t i = 0; i < m_vecWindow.size(); ++i) {
        const JxKYRWindow &w = *m_vecWindow[i];
        if (w.Window_CropStatus == 1 && w.Window_Source == cropIndex)
            windows.push_back(static_cast<uint16_t>(i));
    }
}

int JxKYRModeParas::GetCropSignalInfo(uint16_t cropIndex, bool &present, SignalInfo &info) const
{
    // A bad crop index returns before present or info is touched.
    if (cropIndex >= m_vecCrop.size())
        return RC_CROP_INDEX;
    const JxKYRCrop &crop = *m_vecCrop[cropIndex];
    info.Width = crop.Crop_W;
    info.Height = crop.Crop_H;
    info.Freq = 0;
    present = false;
    uint16_t index = 0;
    // When the crop's source is missing, info already holds the crop's size with frequency 0, and
    // present is false.
    if (!FindSourceIndex(crop.Source_ID, index))
        return RC_SOURCE_NOT_FOUND;
    const JxKYRSource &source = *m_vecSource[index];
    // A signal counts only when width, height and frequency are all nonzero. Only then is the
    // frequency copied; the size stays the crop's.
    if (source.Signal_W != 0 && source.Signal_H != 0 && source.Signal_Freq != 0) {
        present = true;
        info.Freq = source.Signal_Freq;
    }
    return RC_OK;
}

int JxKYRModeParas::ResolveWindowSource(uint16_t winIndex, uint16_t &sourceId, bool &isCrop, uint16_t &cropIndex) const
{
    // sourceId is set before the index check, so even on RC_WINDOW_INDEX it holds the first
    // source; isCrop and cropIndex are left as they were.
    sourceId = GetFirstSourceId();
    if (winIndex >= m_vecWindow.size())
        return RC_WINDOW_INDEX;
    const JxKYRWindow &w = *m_vecWindow[winIndex];
    sourceId = w.Window_Source;
    isCrop = w.ShowsCrop();
    if (!isCrop)
        return RC_OK;
    cropIndex = w.Window_Source;
    // For a crop window Window_Source is a crop index. When that index is out of range, isCrop is
    // reset and sourceId keeps the raw index.
    if (cropIndex >= m_vecCrop.size()) {
        isCrop = false;
        return RC_CROP_INDEX;
    }
    sourceId = m_vecCrop[cropIndex]->Source_ID;
    return RC_OK;
}

bool JxKYRSource::GetSignal(SignalInfo &out) const
{
    if (Signal_W != 0 && Signal_H != 0 && Signal_Freq != 0) {
        out.Width = Signal_W;
        out.Height = Signal_H;
        out.Freq = Signal_Freq;
        return true;
    }
    // Without a full signal, out is reset to a default SignalInfo, so it never keeps an earlier
    // value.
    out = SignalInfo();
    return false;
}

// ---- deep assignments ----------------------------------------------------------------

void JxKYRModeParas::CopyFrom(const JxKYRModeParas *other)
{
    // Null and self are ignored. The grid is rebuilt as a new object, while list elements assigned
    // in place keep their addresses.
    if (!other || other == this)
        return;
    CopyScalarsFrom(*other);
    if (other->m_pOCH)
        m_pOCH = std::make_unique<JxKYROCH>(*other->m_pOCH);
    else
        m_pOCH.reset();
    AssignList(m_vecOutput, other->m_vecOutput);
    AssignList(m_vecWindow, other->m_vecWindow);
    AssignList(m_vecCrop, other->m_vecCrop);
    AssignList(m_vecSource, other->m_vecSource);
}

void JxKYRCycleList::CopyFrom(const JxKYRCycleList *other)
{
    // Same null and self guard and the same element rule as the parameter set.
    if (!other || other == this)
        return;
    AssignList(m_vecItem, other->m_vecItem);
}

void JxKYRTask::CopyFrom(const JxKYRTask *other)
{
    // A null argument leaves the task unchanged.
    if (other)
        *this = *other;
}

void JxKYRUserMode::CopyFrom(const JxKYRUserMode *other)
{
    if (!other || other == this)
        return;
    UserMode_ID = other->UserMode_ID;
    UserMode_Status = other->UserMode_Status;
    UserMode_CustName = other->UserMode_CustName;
    // The length is capped at KYR_USERMODE_DATA_SIZE before the data is taken, and only that many
    // elements of the other's data are requested.
    UserMode_DataLen = std::min<uint32_t>(other->UserMode_DataLen, KYR_USERMODE_DATA_SIZE);
    UserMode_Data.assign(other->UserMode_Data.head(UserMode_DataLen), UserMode_DataLen);
    UserMode_RAMAddr = other->UserMode_RAMAddr;
}
