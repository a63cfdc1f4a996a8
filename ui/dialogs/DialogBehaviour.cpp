#include "ui/dialogs/DialogBehaviour.h"

#include "ui/common/ScreenFit.h"
#include "ui/workers/WorkerOwner.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaProperty>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>
#include <iterator>

const DialogKeys kDialogKeys[] = {
    // The screen editors.
    {"Frm_addpic", "pushButton_cpmfire", "pushButton_cancel", false},
    {"Frm_ledpara", "pushButton_confirm", "pushButton_cancel", false},
    {"LedEditOut", "pushButton_comfire", "pushButton_cancel", false},
    {"PictureLayout", "pushButton_apply", "pushButton_cancel", false},
    {"WinReset", "pushButton_save", "pushButton_cancel", false},
    {"picLine", "", "", false},
    // Connection and maintenance. The firmware dialog's 更新 starts an
    // upgrade and the network dialogs' 发送 rewrites the processor's
    // settings: no key does that.
    {"Dig_tip_addpara", "pushButton_confire", "pushButton_2", false},
    {"Dig_tip_notnull", "pushButton_save", "pushButton_cancel", false},
    {"Frm_connectpara", "pushButton_connect", "", false},
    {"Frm_demomode", "pushButton", "pushButton_2", false},
    {"Frm_firmware", "", "pushButton_cancel", false},
    {"KYRVersion", "pushButton", "pushButton", false},
    {"dig_deviceslist", "", "", false},
    {"dig_ipconfig", "", "", false},
    {"dig_wificonfig", "", "", false},
    {"startingLogo", "pushButton_save", "pushButton_cancel", false},
    // Pictures, sources, schedules and presets. The picture-quality dialog
    // and the volume popups send their values as they change (the last one
    // when they close): Enter closes them as done.
    {"Dig_volume", "", "", true},
    {"volumeMenu", "", "", true},
    {"Frm_picquality", "", "", true},
    {"Frm_colortest", "", "pushButton", false},
    {"Frm_edidpara", "pushButton_save", "pushButton_cancel", false},
    {"Frm_inputcrop", "pushButto_comfire", "pushButton_cancel", false},
    {"Frm_vgacorrect", "pushButton_save", "pushButton_cancel", false},
    {"Frm_fastchange", "", "", false},
    // The schedule form's 取消 opens the timed-switch entry form.
    {"Frm_jihuadingshi", "pushButton_2", "", false},
    {"Frm_jihua_add", "pushButton_2", "pushButton_3", false},
    {"Frm_dingshi_add", "pushButton_2", "pushButton_3", false},
    {"RenameDialog", "pushButton_confirm", "pushButton_cancel", false},
    // The preview's 调用 recalls a user mode on the processor: only a click
    // does that. The save popup picks its slot itself.
    {"User_preview", "", "", false},
    {"GrabWidgetScreen", "", "", false},
    {"saveUserDate", "", "", false},
};
const int kDialogKeysCount = int(std::size(kDialogKeys));

const DialogKeys *DialogKeysOf(const QWidget *window)
{
    if (!window)
        return nullptr;
    const char *name = window->metaObject()->className();
    for (const DialogKeys &keys : kDialogKeys)
        if (std::strcmp(keys.window, name) == 0)
            return &keys;
    return nullptr;
}

namespace {

QAbstractButton *NamedButton(QWidget *window, const char *name)
{
    if (!name || !*name)
        return nullptr;
    return window->findChild<QAbstractButton *>(QString::fromLatin1(name));
}

// A dialog-like window of its own: ours, or a dialog Qt made (a message box).
// Menus, tool tips and the lists of combo boxes are windows too, but not these.
bool PlacedByUs(const QWidget *window)
{
    if (qobject_cast<const QMainWindow *>(window))
        return false;
    if (DialogKeysOf(window))
        return true;
    return window->windowType() == Qt::Dialog;
}

bool WorkerBusy(const QWidget *window)
{
    const QList<WorkerOwner *> owners = window->findChildren<WorkerOwner *>();
    return std::any_of(owners.begin(), owners.end(), [](const WorkerOwner *owner) { return owner->busy(); });
}

// A field the operator types into: a text or number field that can be
// edited. (The text field inside a spin box hands the keyboard to the spin
// box: the spin box is the field.)
bool IsTypedField(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    return false;
}

// What a field holds: its user property (a text field's text, a spin box's
// value).
QVariant FieldValue(const QWidget *field)
{
    return field->metaObject()->userProperty().read(field);
}

void CloseWindow(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

DialogBehaviour::DialogBehaviour(QObject *parent) : QObject(parent) {}

bool DialogBehaviour::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn && watched->isWidgetType()) {
        noteField(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        return false;
    }
    if ((type != QEvent::Show && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (type == QEvent::KeyPress && !widget->window()->isVisible()) {
        // A key for a window that is gone: the window system has not told
        // the program yet that the keyboard went to the dialog shown since
        // (a context menu's entry opened it, and the key reaches the closed
        // menu, which would take an Escape for itself). It is the key of the
        // dialog in front.
        QWidget *front = QApplication::activeModalWidget();
        if (!front || !front->isVisible())
            return false;
        widget = front;
    }
    if (!widget->isWindow())
        return false;
    if (type == QEvent::Show) {
        if (!event->spontaneous() && PlacedByUs(widget))
            placeOnShow(widget);
        return false;
    }
    // A key reaches the window itself when no control in it took the key:
    // the event travels from the focused control up to its window.
    const DialogKeys *keys = DialogKeysOf(widget);
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!keys || modifiers != Qt::NoModifier)
        return false;
    if (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    return handleKey(widget, *keys, key->key());
}

void DialogBehaviour::placeOnShow(QWidget *window)
{
    // A window that placed itself (a popup below its button) stays there.
    if (window->testAttribute(Qt::WA_Moved))
        return;
    const QWidget *anchor = PlacementAnchor(window);
    const QRect area = UsableArea(anchor ? anchor : window);
    const QMargins margins = FrameAllowance(window, anchor);
    // Over the window as it stands: a start's maximised window is
    // maximised, though the window manager may not have made it so yet.
    const QRect over = anchor ? StandingFrame(anchor) : area;
    MoveFrameTo(window, CentredInside(window->size().grownBy(margins), over, area), margins);
}

bool DialogBehaviour::handleKey(QWidget *window, const DialogKeys &keys, int key)
{
    if (key == Qt::Key_Escape) {
        if (!keys.enterCloses)
            dropFieldBeingEdited(window);
        QPointer<QWidget> alive(window);
        // A cancel the form hides counts as none; one that cannot act now
        // (the window is busy) keeps the window.
        if (QAbstractButton *cancel = NamedButton(window, keys.cancel); cancel && cancel->isVisible()) {
            if (!cancel->isEnabled())
                return true;
            cancel->click();
            // A cancel that closes the window once the processor has answered
            // (a test pattern switched off, a new crop removed again) has the
            // closing in hand: a second close now would only be refused.
            if (alive && WorkerBusy(alive))
                return true;
        }
        // Cancel buttons that only close, or do nothing, leave the closing here.
        if (alive && alive->isVisible())
            CloseWindow(alive);
        return true;
    }
    if (QAbstractButton *confirm = NamedButton(window, keys.confirm)) {
        if (confirm->isVisible() && confirm->isEnabled())
            confirm->click();
        return true;
    }
    if (keys.enterCloses) {
        CloseWindow(window);
        return true;
    }
    return false;
}

void DialogBehaviour::noteField(QWidget *field, Qt::FocusReason reason)
{
    if (!IsTypedField(field) || !DialogKeysOf(field->window()))
        return;
    // Back from a menu of its own (a text field's context menu): the same
    // edit goes on, and it finished nothing when the menu opened.
    if (field == m_pField && reason == Qt::PopupFocusReason)
        return;
    disconnect(m_fieldFinished);
    m_pField = field;
    m_held = FieldValue(field);
    // After the dialog's own handler (connected when its form was made),
    // which may have brought the value into range.
    const auto remember = [this, field] {
        if (m_pField == field)
            m_held = FieldValue(field);
    };
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        m_fieldFinished = connect(edit, &QLineEdit::editingFinished, this, remember);
    else
        m_fieldFinished =
            connect(static_cast<QAbstractSpinBox *>(field), &QAbstractSpinBox::editingFinished, this, remember);
}

void DialogBehaviour::dropFieldBeingEdited(QWidget *window)
{
    QWidget *field = QApplication::focusWidget();
    if (!field || field != m_pField || !window->isAncestorOf(field))
        return;
    // Signals blocked: neither the value put back nor the keyboard leaving
    // finishes an edit that the dialog would take.
    const QSignalBlocker blocker(field);
    field->metaObject()->userProperty().write(field, m_held);
    field->clearFocus();
}

void InstallDialogBehaviour(QApplication &app)
{
    if (app.findChild<DialogBehaviour *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new DialogBehaviour(&app));
}

void CommitFieldBeingEdited(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    if (window && focus && focus != window && window->isAncestorOf(focus))
        focus->clearFocus();
}
