#pragma once
// The frame every maintenance dialog shares: its own application-modal
// window without minimise, maximise and help buttons, fixed at the form's
// size, deleted when it closes (it owns its form and records, so nothing
// stays behind per opening).

#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

class JxKYRController;

inline void SetUpMaintenanceWindow(QWidget *window)
{
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowFlags((window->windowFlags() | Qt::Dialog) &
                           ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                             Qt::WindowContextHelpButtonHint));
    window->setFixedSize(window->size());
    window->setAttribute(Qt::WA_DeleteOnClose);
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
