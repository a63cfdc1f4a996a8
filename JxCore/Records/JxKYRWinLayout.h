#pragma once
// Working model of the layout editor: a copy of the windows of one parameter
// set on which the operator picks a window mode (0 free, 1 split, 2 float), a
// window count, and positions and sizes, within the limits of the model.
//
// The model knows the output-channel grid of the parameter set and counts how
// many grid cells (output channels) the enabled windows occupy, against the
// model's channel budget Range_Channel_Count.
//
//  - free mode: windows are independent;
//  - split mode: windows tile the LED area, so moving or resizing one pushes
//    or shrinks its neighbours;
//  - float mode: window 0 is a background over the whole LED area; the other
//    windows float over it and push each other like split-mode windows.
//
// Positions are LED pixels relative to the LED area. The model never writes
// to the parameter set it was made from; the copy back is the controller's.
// GUI thread only.

#include "JxCore/Records/JxKYRParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JxKYRDeviceCaps;
class JxKYRWinLayout;

// Grid cells covered by a rectangle: the cells from the one holding its
// top-left corner to the one holding its bottom-right corner.
struct JxKYRGridCover
{
    uint8_t Covered = 0;          // 1 when both corner cells were found
    uint16_t ChannelCount = 0;    // ColumnCount * RowCount (saturated at 65535)
    uint16_t FirstColumn = 0;
    uint16_t LastColumn = 0;
    uint16_t ColumnCount = 0;
    uint16_t FirstRow = 0;
    uint16_t LastRow = 0;
    uint16_t RowCount = 0;
};

// One window of the model, owned by it. The fields are read directly (by the
// editor and the copy back); change geometry through the model's setters or
// SetHorizontal / SetVertical so that the edges and the cover stay in step.
class JxKYRWinLayoutItem
{
public:
    uint16_t m_nID = 0;        // Window_ID
    uint16_t m_nEnabled = 0;   // Window_Status: non-zero = in use
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;
    uint16_t m_nW = 0;
    uint16_t m_nH = 0;
    uint16_t m_nRight = 0;     // x + w (saturated at 65535)
    uint16_t m_nBottom = 0;    // y + h
    JxKYRGridCover m_Cover;
    uint16_t m_nLevel = 0;     // Window_Level, 0 = front
    std::wstring m_strName;    // Window_CustName
    JxKYRWinLayout *m_pOwner = nullptr;

    // A default item: id = index, enabled only for index 0, level
    // Range_Win_Count - 1 - index, no name.
    JxKYRWinLayoutItem(JxKYRWinLayout *owner, uint16_t index, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
    // An item copied from a window of the parameter set.
    JxKYRWinLayoutItem(JxKYRWinLayout *owner, const JxKYRWindow &window);

    JxKYRWinLayoutItem(const JxKYRWinLayoutItem &) = delete;
    JxKYRWinLayoutItem &operator=(const JxKYRWinLayoutItem &) = delete;

    bool IsEnabled() const { return m_nEnabled != 0; }

    // Set x and w (y and h), the right (bottom) edge and the grid cover.
    void SetHorizontal(uint16_t x, uint16_t w);
    void SetVertical(uint16_t y, uint16_t h);
    // Recompute the grid cover; a disabled item covers nothing.
    void UpdateChannels();
};

class JxKYRWinLayout
{
public:
    using ItemList = std::vector<std::unique_ptr<JxKYRWinLayoutItem>>;

    // caps may be null (one item, only free mode, minimum size 64 x 64).
    // paras null stands for an empty parameter set. Does not arrange.
    JxKYRWinLayout(const JxKYRDeviceCaps *caps, const JxKYRModeParas *paras);
    ~JxKYRWinLayout();

    // Items point back at their model: it is neither copied nor moved.
    JxKYRWinLayout(const JxKYRWinLayout &) = delete;
    JxKYRWinLayout &operator=(const JxKYRWinLayout &) = delete;

    // ---- getters ----
    std::vector<uint16_t> GetAllowedModes() const { return m_vecAllowedModes; }
    uint16_t GetMaxWindowCount() const { return m_nMaxCount; }
    uint16_t GetMaxWindowWidth() const { return m_nMaxW; }
    uint16_t GetMaxWindowHeight() const { return m_nMaxH; }
    uint16_t GetMinWindowWidth() const { return m_nMinW; }
    uint16_t GetMinWindowHeight() const { return m_nMinH; }
    uint16_t GetMaxX() const;   // max W - min W, the largest x (0 when min W > max W)
    uint16_t GetMaxY() const;
    uint16_t GetMode() const { return m_nMode; }
    uint16_t GetWindowCount() const { return m_nCount; }
    bool IsChannelLimitExceeded() const { return m_bOverLimit; }
    uint32_t GetChannelTotal() const { return m_nChannelTotal; }
    const ItemList &GetItems() const { return m_vecItems; }
    const JxKYRWinLayoutItem *GetItem(std::size_t index) const
    {
        return index < m_vecItems.size() ? m_vecItems[index].get() : nullptr;
    }
    std::size_t GetItemCount() const { return m_vecItems.size(); }

    // The LED area and grid the model works over.
    uint16_t GetLedX() const { return m_nLedX; }
    uint16_t GetLedY() const { return m_nLedY; }
    uint16_t GetLedW() const { return m_nLedW; }
    uint16_t GetLedH() const { return m_nLedH; }
    const JxKYROCH *GetGrid() const { return m_pGrid.get(); }
    const JxKYRGridCover &GetAreaCover() const { return m_AreaCover; }
    uint16_t GetChannelLimit() const { return m_nRangeChannelCount; }

    // ---- editing ----
    // The caller's value receives the mode in force (unless it asked for the
    // current, allowed mode). Rearranges when the mode became 1 or 2 or the
    // count had to change.
    void SetMode(uint16_t &mode);
    // Lowered to the max count (written back); enables or disables items and
    // rearranges when the count changed.
    void SetWindowCount(uint16_t &count);
    // Arranges the windows anew for the current mode and count.
    void Reset();

    // Edit one enabled window; values are clamped, never rejected. Out-of-range
    // indexes and disabled items are ignored.
    void SetWindowX(uint16_t index, uint16_t x);
    void SetWindowY(uint16_t index, uint16_t y);
    void SetWindowWidth(uint16_t index, uint16_t w);
    void SetWindowHeight(uint16_t index, uint16_t h);

    // Automatic arrangement of the enabled windows for the mode and count.
    void Relayout();

    // ---- building blocks (public for the editor's checks and for tests) ----
    void UpdateAreaGrid();
    // Width of grid column k (height of row k) inside the LED area; 0 outside.
    uint16_t GridColumnSpan(uint16_t k) const;
    uint16_t GridRowSpan(uint16_t k) const;
    bool IsModeAllowed(uint16_t mode) const;
    void UpdateMaxWindowCount();
    void UpdateChannelTotal();

    // Grid cover of a rectangle given relative to the LED area.
    JxKYRGridCover CoverOf(uint16_t x, uint16_t y, uint16_t w, uint16_t h) const;

private:
    friend class JxKYRWinLayoutItem;

    // x, w and the grid's columns, or y, h and its rows: every rule below is
    // written once and reads its direction from one of these two tables
    // (JxKYRWinLayoutAxis.h).
    struct Axis;
    static const Axis kHorizontal;
    static const Axis kVertical;
    struct Blocks;   // result of the block analysis of a relayout
    class MoveBudget;

    int64_t MinSize(const Axis &axis) const;
    int64_t MaxSize(const Axis &axis) const;
    int64_t LedSize(const Axis &axis) const;
    int64_t MaxPos(const Axis &axis) const;   // max size - min size, at least 0
    uint16_t GridSpan(const Axis &axis, uint16_t k) const;
    bool CoverLines(const Axis &axis, int64_t pos, int64_t size, JxKYRGridCover &cover) const;

    // The setters and the neighbour rules, along one axis.
    void SetWindowPos(const Axis &axis, uint16_t index, uint16_t value);
    void SetWindowSize(const Axis &axis, uint16_t index, uint16_t value);
    void MoveLow(const Axis &axis, std::size_t index, int64_t &pos, MoveBudget &budget, int depth);
    void MoveHigh(const Axis &axis, std::size_t index, int64_t &pos, MoveBudget &budget, int depth);
    void ResizeSpan(const Axis &axis, std::size_t index, int64_t &size, MoveBudget &budget, int depth);
    bool IsNeighbour(std::size_t index, std::size_t other) const;
    // Sets a window's position and size along the axis (and its end), kept
    // inside the LED area; SetSpan also recomputes its grid cover.
    void StoreSpan(const Axis &axis, JxKYRWinLayoutItem &item, int64_t pos, int64_t size) const;
    void SetSpan(const Axis &axis, std::size_t index, int64_t pos, int64_t size);
    void KeepWithinLimits(const Axis &axis, std::size_t index);

    // Relayout helpers.
    bool AnalyseBlocks(Blocks &b) const;
    void Place(std::size_t index, int64_t x, int64_t y, int64_t w, int64_t h);
    // pos and size along the axis, crossPos and crossSize across it.
    void PlaceAlong(const Axis &axis, std::size_t index, int64_t pos, int64_t size, int64_t crossPos,
                    int64_t crossSize);
    void RelayoutFloat(const Blocks &b, int J);
    void FloatAlongLongerSide(const Blocks &b, int J);
    void RelayoutSplit(const Blocks &b, int J);
    void SplitSingleBlock(const Blocks &b, int J);
    void SplitOneLine(const Axis &axis, const Blocks &b, int J);
    void SplitOnePerBlock(const Blocks &b, int J);
    void SplitSharedBlocks(const Blocks &b, int J);
    void SplitSpanningBlocks(const Blocks &b, int J);

    ItemList m_vecItems;
    uint16_t m_nLedX = 0, m_nLedY = 0, m_nLedW = 0, m_nLedH = 0;
    uint32_t m_nLedRight = 0, m_nLedBottom = 0;   // LED_X + LED_W, LED_Y + LED_H
    std::vector<uint16_t> m_vecAllowedModes;
    std::unique_ptr<JxKYROCH> m_pGrid;
    JxKYRGridCover m_AreaCover;
    uint16_t m_nMode = 0;
    uint16_t m_nMaxCount = 0;
    uint16_t m_nCount = 0;
    uint32_t m_nChannelTotal = 0;
    bool m_bOverLimit = false;
    uint16_t m_nRangeOCHCount = 0;
    uint16_t m_nRangeChannelCount = 0;
    uint16_t m_nRangeWinCount = 1;
    uint16_t m_nRangeWinModeType = 0;
    uint16_t m_nMaxW = 0, m_nMaxH = 0;
    uint16_t m_nMinW = 64, m_nMinH = 64;
};
