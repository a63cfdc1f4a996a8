// The main window's views rebuilt from a controller: the controller shown
// (the processor's, or an imported file's), the controls of the connected
// and not-connected states, and every view in the refresh order.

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
    createselcetform();
    initSourceTree();
    initWinList();
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
    initUserModeList();
    initWinAttributes();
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

void MainWindow::fullRefresh()
{
    createselcetform();
    initSourceTree();
    initWinList();
    initWinListshow();
    initUserModeList();
    initWinAttributes();
}
