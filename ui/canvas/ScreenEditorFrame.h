#pragma once
// What the screen editors share of their frame: the preview canvas placed in
// a scroll area. Their window (modality, title bar, fixed size) is every
// dialog's: ui/dialogs/DialogWindow.h.

#include <cstdint>

class CustomWidget;
class JxKYRController;
class JxKYRModeParas;
class QScrollArea;

// A new canvas of the controller for the LED screen of paras, put into the
// scroll area (which deletes the canvas it held), centred, fitted to the
// area, editable only in free window placement, shown. Null, and the area
// empty, for a screen without width or height.
CustomWidget *PlaceCanvas(QScrollArea *area, JxKYRController *controller, const JxKYRModeParas &paras);
