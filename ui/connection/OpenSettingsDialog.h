#pragma once
// What the connection dialog's buttons do for its sub-dialogs (network,
// WiFi): a new Dialog on the controller without parent, its change signal
// connected to onChange (run in context), filled and shown.

#include <QObject>

#include <functional>
#include <utility>

class JxKYRController;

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
