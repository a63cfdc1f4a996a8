/*
 * Shows a snapshot held in memory in a dialog-styled window. The form's size is stored once, and
 * fitInto then shrinks the window to the usable area of the parent's or active window's screen and
 * rescales the picture to fit.
 */
#include "ui/settings/GrabWidgetScreen.h"

#include "ui/common/ScreenFit.h"
#include "ui/dialogs/DialogWindow.h"

#include "ui_GrabWidgetScreen.h"

#include <QApplication>

GrabWidgetScreen::GrabWidgetScreen(const QPixmap &picture, QWidget *parent)
    : QWidget(parent), ui(new Ui::GrabWidgetScreen), m_picture(picture)
{
    ui->setupUi(this);
    // This is taken before fitInto fixes the size, so every later fit starts from the form's full
    // size and not from a size already shrunk.
    m_fullSize = size();
    setWindowTitle(QString::fromUtf8("画面参数"));
    SetUpDialogWindow(this);
    fitInto(UsableArea(parent ? parent : QApplication::activeWindow()));
}

GrabWidgetScreen::~GrabWidgetScreen()
{
    delete ui;
}

void GrabWidgetScreen::fitInto(const QRect &area)
{
    const QSize view = FitClientSize(m_fullSize, area);
    setFixedSize(view);
    ui->label->setGeometry(QRect(QPoint(0, 0), view));
    if (!m_picture.isNull())
        ui->label->setPixmap(m_picture.scaled(view, Qt::KeepAspectRatio, Qt::FastTransformation));
}
