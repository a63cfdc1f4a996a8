/*
 * Owns the generated form of the layout-limits picture and shows it with its own title-bar flags.
 */
#include "ui/canvas/picLine.h"

#include "ui/dialogs/DialogWindow.h"

#include "ui_picLine.h"

picLine::picLine(QWidget *parent) : QWidget(parent), ui(new Ui::picLine)
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::OwnFlags);
}

picLine::~picLine()
{
    delete ui;
}
