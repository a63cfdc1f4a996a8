#pragma once
// The frame every maintenance dialog shares: its own application-modal
// window without minimise, maximise and help buttons, fixed at the form's
// size, deleted when it closes (it owns its form and records, so nothing
// stays behind per opening).

#include <QWidget>

inline void SetUpMaintenanceWindow(QWidget *window)
{
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowFlags((window->windowFlags() | Qt::Dialog) &
                           ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                             Qt::WindowContextHelpButtonHint));
    window->setFixedSize(window->size());
    window->setAttribute(Qt::WA_DeleteOnClose);
}
