/*
 * Makes a preview canvas for the LED screen described by paras and installs it in the scroll area.
 * It deletes whatever widget the area held, centres the canvas, and scales it to fit the area's
 * current size.
 */
#include "ui/canvas/ScreenEditorFrame.h"

#include "JxCore/Records/JxKYRParameter.h"
#include "ui/canvas/CustomWidget.h"

#include <QScrollArea>

CustomWidget *PlaceCanvas(QScrollArea *area, JxKYRController *controller, const JxKYRModeParas &paras)
{
    // The old widget is removed and deleted before the size check, so a screen without width or
    // height leaves the area empty rather than showing a stale canvas.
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
