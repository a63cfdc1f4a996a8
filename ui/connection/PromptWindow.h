#pragma once
// The window frame of the small prompts, forms and the connection dialog: their own
// application-modal window with a title and a close button but without
// minimise, maximise and help buttons, fixed at the form's size;
// deleteOnClose for the prompts, which are made for one answer.

#include <QWidget>

inline void SetUpPromptWindow(QWidget *window, bool deleteOnClose)
{
    Qt::WindowFlags flags = window->windowFlags() | Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
    window->setWindowFlags(flags);
    window->setWindowModality(Qt::ApplicationModal);
    window->setFixedSize(window->size());
    window->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
}
