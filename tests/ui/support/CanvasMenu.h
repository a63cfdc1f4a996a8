#pragma once
// The main window's canvas menu as an operator uses it: its actions by
// text, and a window renamed through 重命名 and its dialog.

#include "ui/canvas/CustomWidget.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/settings/RenameDialog.h"
#include "ui/support/BoundedWait.h"
#include "ui/support/ConnectedProcessor.h"

#include "ui_RenameDialog.h"

#include <QAction>
#include <QtTest>

namespace uitest {

// The canvas menu's action of that text (UTF-8); null when there is none.
inline QAction *CanvasAction(MainWindow &w, const char *text)
{
    for (QAction *action : w.canvasActions())
        if (action->text() == QString::fromUtf8(text))
            return action;
    return nullptr;
}

// A 重命名 just triggered: name typed into its dialog and confirmed,
// every operation on the way run to its end, to the dialog's close.
inline void NameInRenameDialog(const QString &name)
{
    QVERIFY(FinishWorkers());
    auto *dialog = OpenTopLevel<RenameDialog>();
    QVERIFY(dialog);
    dialog->form()->lineEdit->setText(name);
    QTest::mouseClick(dialog->form()->pushButton_confirm, Qt::LeftButton);
    QVERIFY(FinishWorkers());
    UITEST_WAIT_FOR(!OpenTopLevel<RenameDialog>(), 30000, "the rename dialog to close after its confirm");
}

// Window `window` selected on the canvas and renamed through the menu's
// 重命名 and its dialog, every operation on the way run to its end.
inline void RenameThroughCanvasMenu(MainWindow &w, int window, const QString &name)
{
    emit w.canvas()->SelectArea(window);
    QAction *rename = CanvasAction(w, "重命名");
    QVERIFY(rename);
    rename->trigger();
    NameInRenameDialog(name);
}

} // namespace uitest
