#include "ui/dialogs/DialogWindow.h"

#include <QWidget>

void SetUpDialogWindow(QWidget *window, DialogTitleBar titleBar)
{
    // The hints are named where the title bar is customised, so Qt adds none
    // of its own (such as a help button).
    constexpr Qt::WindowFlags kTitleAndClose = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    constexpr Qt::WindowFlags kOtherButtons =
        Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint;
    Qt::WindowFlags flags = window->windowFlags();
    switch (titleBar) {
    case DialogTitleBar::DialogOverOwnFlags:
        flags = (flags | Qt::Dialog | kTitleAndClose) & ~kOtherButtons;
        break;
    case DialogTitleBar::DialogOnly:
        flags = Qt::Dialog | kTitleAndClose;
        break;
    case DialogTitleBar::WindowOnly:
        flags = Qt::Window | kTitleAndClose;
        break;
    case DialogTitleBar::OwnFlags:
        flags &= ~kOtherButtons;
        break;
    }
    window->setWindowFlags(flags);
    window->setWindowModality(Qt::ApplicationModal);
    window->setFixedSize(window->size());
    window->setAttribute(Qt::WA_DeleteOnClose);
}
