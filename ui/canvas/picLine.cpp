#include "ui/canvas/picLine.h"

#include "ui_picLine.h"

picLine::picLine(QWidget *parent) : QWidget(parent), ui(new Ui::picLine)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint & ~Qt::WindowMaximizeButtonHint &
                   ~Qt::WindowContextHelpButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size());
}

picLine::~picLine()
{
    delete ui;
}
