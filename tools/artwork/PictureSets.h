#pragma once
// The artwork tool's rooms of drawings, and what pictures() and render() need
// of them. Each room lists its own pictures; pictures() puts them in the
// order of ResourcePaths::AllImages.
//
// Unless said otherwise a picture's design grid is its size in pixels, so one
// unit is one pixel. Glyphs drawn at more than one size (WiFi arcs) are
// designed on one grid and scaled; their pens stay in device pixels.

#include "Pictures.h"

#include <vector>

// The program mark and the icons of the main window and its canvas
// (MainWindowIcons.cpp).
std::vector<Picture> mainWindowIcons();
// The icons of the dialogs and the shared prompts (DialogIcons.cpp).
std::vector<Picture> dialogIcons();
// Pictures of a screen: the user-mode slots, the window layout limits, the
// splice modes and the test patterns (ScreenPictures.cpp).
std::vector<Picture> screenPictures();

// The program mark; it adapts its detail to its size, so render() gives it a
// design grid of its size in pixels.
void appMark(Art::Canvas &c);
