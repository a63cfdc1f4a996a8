#pragma once
// How every dialog, prompt and popup of the program behaves, in one place:
// it opens centred over the main window (inside the screen's room) unless it
// places itself, Escape cancels it as its cancel button does and never
// applies anything, and Enter confirms it as its confirm button does.
//
// The table below names, per window class, the button Enter clicks and the
// button Escape clicks. Escape closes the window after its cancel (or at once
// without one); a window without a confirm button ignores Enter, except the
// popups whose values take effect as they are set, which Enter closes. A key
// that the focused control uses itself (a multi-line text, an open list, a
// push button of a QDialog) stays with it.

#include <QObject>

class QApplication;
class QWidget;

struct DialogKeys
{
    const char *window;    // class name of the window
    const char *confirm;   // object name of the button Enter clicks; "" none
    const char *cancel;    // object name of the button Escape clicks; "" none
    bool enterCloses;      // without a confirm button: Enter closes the window
};

// The program's dialogs, prompts and popups. Qt's own dialogs (message
// boxes, file dialogs) keep Qt's handling.
extern const DialogKeys kDialogKeys[];
extern const int kDialogKeysCount;

// The entry of a window's class, or null.
const DialogKeys *DialogKeysOf(const QWidget *window);

// Watches the application's windows: installed once at start-up.
class DialogBehaviour : public QObject
{
    Q_OBJECT

public:
    explicit DialogBehaviour(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOnShow(QWidget *window);
    bool handleKey(QWidget *window, const DialogKeys &keys, int key);
};

// Installs the behaviour on the application (idempotent).
void InstallDialogBehaviour(QApplication &app);

// Finishes the edit of the field that has the keyboard in window, as Tab
// would: its editingFinished work runs now. A window's close calls it before
// it decides anything (whether a setting changed, what to send), so it
// decides on what the operator typed; otherwise the field would finish its
// edit only as the window hides, after the decision.
void CommitFieldBeingEdited(QWidget *window);
