#pragma once
// Range clamping helpers: bring an edited position and size, an LED screen
// size or an EDID timing into the limits the controller's capability readers
// return. Each takes its limit record by value and the edited values by
// reference, and changes only values that break a limit; none raises a
// value to a minimum unless it says so.
//
// Arithmetic never wraps: a difference that would go below 0 stops at 0, and
// products and the pixel-clock bound are computed in 64 bits. Steps of 0 act
// as 1.

#include "JxCore/Records/JxKYRRanges.h"

#include <cstdint>
#include <utility>
#include <vector>

// Position and size on one axis of a crop (x/w, y/h). The position-first
// forms (X, Y) lower the position to its maximum, then the size to what is
// left beside it (at least the minimum size), then the position so the
// rectangle ends within the maximum size. The size-first forms (W, H) lower
// the size to its maximum, then the position to what is left (at least the
// minimum position), then the size.
void ClampCropX(CropRange_Info range, uint16_t &x, uint16_t &w);
void ClampCropW(CropRange_Info range, uint16_t &x, uint16_t &w);
void ClampCropY(CropRange_Info range, uint16_t &y, uint16_t &h);
void ClampCropH(CropRange_Info range, uint16_t &y, uint16_t &h);

// The same for a window on the LED screen.
void ClampWinX(WinRange_Info range, uint16_t &x, uint16_t &w);
void ClampWinW(WinRange_Info range, uint16_t &x, uint16_t &w);
void ClampWinY(WinRange_Info range, uint16_t &y, uint16_t &h);
void ClampWinH(WinRange_Info range, uint16_t &y, uint16_t &h);

// The operator edited the LED width: the width is lowered onto its step
// within Max_Width and the area at the minimum height, then the height onto
// its step within Max_Height and the area at that width; with transmitter
// cards a height above the width is also kept within 0.996 of the area.
void ClampLEDWidth(LEDRange_Info range, uint16_t &width, uint16_t &height);
// The mirror for an edited LED height.
void ClampLEDHeight(LEDRange_Info range, uint16_t &width, uint16_t &height);

// The frame-rate limit of the first level whose width range holds width or
// whose height range holds height (bounds inclusive); false and limit
// unchanged when none does.
bool FindEdidFreqLimit(const std::vector<EDIDLevel_Info> &levels, uint16_t width, uint16_t height, uint16_t &limit);

// Brings an EDID width, height and frame rate into the limits of an input
// type; limit receives the frame-rate limit in force. The height is kept
// within what the pixel clock allows at that width and frame rate. A
// maximum height below the minimum gives the minimum. A clamped timing is
// left as it is, whatever the limits.
void ClampEDIDTiming(EDIDRange_Info range, std::vector<EDIDLevel_Info> levels, uint16_t &width, uint16_t &height,
                     uint16_t &freq, uint16_t &limit);

// Orders pairs by their first value, then by their second.
bool ComparePairLess(std::pair<uint16_t, uint16_t> a, std::pair<uint16_t, uint16_t> b);
