#include "ui/canvas/ScreenEditorFrame.h"

#include "JxCore/Records/JxKYRParameter.h"
#include "ui/canvas/CustomWidget.h"

#include <QScrollArea>

void SetUpEditorWindow(QWidget *window, bool closeButtonOnly)
{
    window->setWindowModality(Qt::ApplicationModal);
    if (closeButtonOnly)
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    else
        window->setWindowFlags(window->windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                                         Qt::WindowContextHelpButtonHint));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFixedSize(window->size());
}

CustomWidget *PlaceCanvas(QScrollArea *area, JxKYRController *controller, const JxKYRModeParas &paras)
{
    delete area->takeWidget();
    if (paras.LED_W == 0 || paras.LED_H == 0)
        return nullptr;
    auto *canvas = new CustomWidget(controller, 256, 256);
    canvas->setEditable(paras.Window_Mode == 0);
    area->setWidget(canvas);
    area->setWidgetResizable(false);
    area->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setLedSize(paras.LED_W, paras.LED_H,
                       CustomWidget::fitPercent(paras.LED_W, paras.LED_H, area->width(), area->height()));
    canvas->show();
    return canvas;
}
