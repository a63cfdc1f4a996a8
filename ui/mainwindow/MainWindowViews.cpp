// The main window's views rebuilt from a controller: the controller shown
// (the processor's, or an imported file's), the controls of the connected
// and not-connected states, and the full refresh: every view in the refresh
// order, which a controller shown anew, a read of all parameters and an
// import all go through.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/RecordOwnership.h"

#include "ui_MainWindow.h"

void MainWindow::showController(JxKYRController *controller)
{
    RecordOwnership::requireGuiOwns(controller, "MainWindow::showController");
    m_pController = controller;
    setConnectedControls(controller && controller->Connected);
    fullRefresh(RefreshSelection::ListedWindow);
}

void MainWindow::setConnectedControls(bool connected)
{
    for (QWidget *w : {static_cast<QWidget *>(m_pBtnConfig), static_cast<QWidget *>(m_pBtnAdvanced),
                       static_cast<QWidget *>(ui->widgetclient), static_cast<QWidget *>(ui->framebottom)})
        w->setEnabled(connected);
    if (!connected) {
        ui->frametop_left->setEnabled(true);
        m_pBtnConnect->setEnabled(true);
    }
}

void MainWindow::fullRefresh(RefreshSelection selection)
{
    createselcetform();
    initSourceTree();
    initWinList();
    // The window the list selected (the last open one), before the canvas's
    // windows are put on it, which leaves the last of them selected when
    // none is open.
    const uint16_t listed = m_winid;
    initWinListshow();
    initUserModeList();
    if (selection == RefreshSelection::ListedWindow)
        SelectArea(listed);
    // The panel follows the controller (empty when none is shown), also
    // where SelectArea found no such window and left it as it was.
    initWinAttributes();
}
