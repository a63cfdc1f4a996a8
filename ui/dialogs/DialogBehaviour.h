#pragma once
// How every dialog, prompt and popup of the program behaves, in one place:
// it opens centred over the main window (inside the screen's room) unless it
// places itself, Escape cancels it as its cancel button does and never
// applies anything, and Enter confirms it as its confirm button does.
//
// Never applies anything: many dialogs take a field's value as its edit
// finishes (Tab, Enter, the keyboard leaving it), and their close finishes
// the edit of the field being typed in (CommitFieldBeingEdited). Escape
// first puts that field back to what it held when the operator began typing
// (or last finished an edit in it) and takes the keyboard from it without
// finishing the edit, so neither the cancel nor the close sees the typed
// text. The popups whose values take effect as they are set (enterCloses)
// have nothing held back to drop: Escape leaves their fields as they are.
//
// A key that the window system still sends to a window no longer shown
// (the context menu whose entry opened a dialog, before the dialog's
// activation has reached the program) is a key of the dialog in front.
//
// The table below names, per window class, the button Enter clicks and the
// button Escape clicks. Escape closes the window after its cancel (or at once
// without one); a window without a confirm button ignores Enter, except the
// popups whose values take effect as they are set, which Enter closes. A key
// that the focused control uses itself (a multi-line text, an open list, a
// push button of a QDialog) stays with it.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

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
    // A field of a dialog got the keyboard: what it holds now is what
    // Escape puts back.
    void noteField(QWidget *field, Qt::FocusReason reason);
    // Escape in window: the field being typed in there goes back to what it
    // held and loses the keyboard, its edit unfinished.
    void dropFieldBeingEdited(QWidget *window);

    // The field that had the keyboard last, and its value when it got it or
    // last finished an edit.
    QPointer<QWidget> m_pField;
    QVariant m_held;
    QMetaObject::Connection m_fieldFinished;
};

// Installs the behaviour on the application (idempotent).
void InstallDialogBehaviour(QApplication &app);

// Finishes the edit of the field that has the keyboard in window, as Tab
// would: its editingFinished work runs now. A window's close calls it before
// it decides anything (whether a setting changed, what to send), so it
// decides on what the operator typed; otherwise the field would finish its
// edit only as the window hides, after the decision.
void CommitFieldBeingEdited(QWidget *window);
