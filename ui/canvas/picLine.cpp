#include "ui/canvas/picLine.h"

#include "ui/canvas/ScreenEditorFrame.h"

#include "ui_picLine.h"

picLine::picLine(QWidget *parent) : QWidget(parent), ui(new Ui::picLine)
{
    ui->setupUi(this);
    SetUpEditorWindow(this);
}

picLine::~picLine()
{
    delete ui;
}
