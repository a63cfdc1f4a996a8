#pragma once
// What the screen editors share of their frame: the window set-up of every
// editor and of its small windows, and the preview canvas placed in a
// scroll area.

#include <cstdint>

class CustomWidget;
class JxKYRController;
class JxKYRModeParas;
class QScrollArea;
class QWidget;

// Application-modal, deleted when closed, fixed at the form's size; without
// minimise, maximise and help buttons, or (closeButtonOnly) with a title
// bar that carries only the close button.
void SetUpEditorWindow(QWidget *window, bool closeButtonOnly = false);

// A new canvas of the controller for the LED screen of paras, put into the
// scroll area (which deletes the canvas it held), centred, fitted to the
// area, editable only in free window placement, shown. Null, and the area
// empty, for a screen without width or height.
CustomWidget *PlaceCanvas(QScrollArea *area, JxKYRController *controller, const JxKYRModeParas &paras);
