#pragma once
// The frame every maintenance dialog, prompt and form of this folder shares:
// its own application-modal window with a title and a close button but
// without minimise, maximise and help buttons, fixed at the form's size,
// deleted when it closes (it owns its form and records, so nothing stays
// behind per opening) unless deleteOnClose is false (forms kept for the next
// showing).

#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

class JxKYRController;

inline void SetUpMaintenanceWindow(QWidget *window, bool deleteOnClose = true)
{
    // The hints are named, so Qt adds none of its own (such as a help button).
    Qt::WindowFlags flags = window->windowFlags() | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
    window->setWindowFlags(flags);
    window->setWindowModality(Qt::ApplicationModal);
    window->setFixedSize(window->size());
    window->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
}

// What the connection dialog's buttons do for its sub-dialogs: a new Dialog
// on the controller without parent, its change signal connected to onChange
// (run in context), filled and shown.
template <class Dialog, class Signal>
Dialog *OpenSettingsDialog(JxKYRController *controller, Signal changed, QObject *context,
                           std::function<void()> onChange)
{
    auto *dialog = new Dialog(controller, nullptr);
    if (onChange)
        QObject::connect(dialog, changed, context, std::move(onChange));
    dialog->initPara();
    dialog->show();
    return dialog;
}
