#pragma once
// The window the program's dialogs, prompts, forms and screen editors are:
// a window of its own, application-modal, fixed at its form's size, deleted
// when it closes (it owns its form and records, so nothing stays behind per
// opening), with a title bar that carries the title and a close button but
// no minimise, maximise or help button.
//
// Two kinds of window set themselves up instead. The popups (Dig_volume,
// volumeMenu, saveUserDate, dig_deviceslist) have no title bar at all and
// are not application-modal. RenameDialog is application-modal and deleted
// when it closes, but keeps a dialog's own title bar less its help button,
// and the operator may resize it: set up here it would be fixed at its
// form's size.
//
// The windows ask the window system for that title bar in four ways, which
// differ in the window's type (a dialog or a plain window) and in whether the
// flags it had stay; each window keeps the way it has always asked.

class QWidget;

enum class DialogTitleBar
{
    // Qt's dialog type and the title and close hints added to the window's
    // own flags: the maintenance dialogs, prompts and forms.
    DialogOverOwnFlags,
    // The title and close hints alone, as a dialog (the window's flags are
    // replaced): the picture-quality, EDID and crop dialogs.
    DialogOnly,
    // The title and close hints alone, as a plain window: the LED output
    // editor and the version window.
    WindowOnly,
    // The window's own flags, only the minimise, maximise and help hints
    // taken away: the screen editors and their small windows.
    OwnFlags,
};

void SetUpDialogWindow(QWidget *window, DialogTitleBar titleBar = DialogTitleBar::DialogOverOwnFlags);
