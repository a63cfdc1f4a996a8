// The main window's user-mode list against the emulated processor (four
// slots, the second and the fourth stored, the fourth last recalled): tiles
// and badge, hiding empty modes, the menu on the mode under the click,
// recall, save with the overwrite question, preview, delete and clear.
#include "ui/connection/Dig_tip_notnull.h"
#include "ui/settings/GrabWidgetScreen.h"
#include "ui/settings/User_preview.h"
#include "ui/settings/saveUserDate.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/MemoryUse.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/PixelProbe.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/UserModeBench.h"
#include "ui/widgets/QImageButton.h"

#include "ui_Dig_tip_notnull.h"
#include "ui_MainWindow.h"
#include "ui_User_preview.h"
#include "ui_saveUserDate.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QtTest>

using namespace uitest;

namespace {

// The menu that is open now, null when none is.
QMenu *openMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << a->text();
    return out;
}

void trigger(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            menu->close();
            // What the entry sends runs on the worker.
            QVERIFY(FinishWorkers());
            return;
        }
    QFAIL(qPrintable("no menu entry " + text));
}

bool isLime(QRgb pixel)
{
    return qRed(pixel) < 40 && qGreen(pixel) > 215 && qBlue(pixel) < 40;
}

// The operator's click on the save popup's tile of user mode `slot` (0-based).
void clickSlot(saveUserDate *popup, int slot)
{
    QListWidget *tiles = popup->form()->listPicArea;
    const int row = popup->rowMap().key(slot, -1);
    QVERIFY(row >= 0);
    QTest::mouseClick(tiles->itemWidget(tiles->item(row)), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    QVERIFY(FinishWorkers());
}

} // namespace

class MainWindowUserModesTest : public QObject
{
    Q_OBJECT

    MainWindowBench m_bench;
    MainWindow *m_window = nullptr;
    Ui::MainWindow *ui = nullptr;

    JxZController *ctrl() { return m_bench.controller.get(); }
    emu::Device &dev() { return m_bench.processor.dev(); }
    QListWidget *list() { return ui->listUserModle; }
    QImageUsermode *tile(int row) { return qobject_cast<QImageUsermode *>(list()->itemWidget(list()->item(row))); }
    QString tileName(int row) { return tile(row) && tile(row)->textLabel() ? tile(row)->textLabel()->text() : QString(); }
    bool badged(int row) { return isLime(tile(row)->iconLabel()->pixmap(Qt::ReturnByValue).toImage().pixel(100, 70)); }
    QString status() { return ui->label_tishi->text(); }

    // A right click where the operator would make it, on a tile or a free spot.
    void rightClick(const QPoint &viewportPos) { mouse::rightClick(list()->viewport(), viewportPos); }
    void rightClickRow(int row) { rightClick(list()->visualItemRect(list()->item(row)).center()); }

    // The preview opened by "预览" in the menu of a row; null when none opens.
    User_preview *previewFromMenu(int row)
    {
        rightClickRow(row);
        QMenu *menu = openMenu();
        if (!menu)
            return nullptr;
        trigger(menu, QStringLiteral("预览"));
        return OpenTopLevel<User_preview>();
    }

    // 确定 or 取消 on the save question, and whatever that starts done.
    void answer(Dig_tip_notnull *prompt, bool confirm)
    {
        (confirm ? prompt->form()->pushButton_save : prompt->form()->pushButton_cancel)->click();
        QVERIFY(FinishWorkers());
        SettleEvents();
    }

    // What the processor is sent to store the live setup in user mode
    // `slot` (0-based).
    static QStringList storeWrites(int slot)
    {
        return {QStringLiteral("write 364 2 = 0%1 00").arg(slot + 1), QStringLiteral("apply")};
    }

    // The user-mode menu of the list's heading label.
    QMenu *headingMenu()
    {
        QTest::mouseClick(ui->lbl_usermode_list, Qt::LeftButton);
        return openMenu();
    }

private slots:
    void initTestCase()
    {
        std::string why;
        QVERIFY2(prepareWindowTests(&why), why.c_str());
    }

    // The window shows a controller that has read the user modes too, as
    // the connect leaves it.
    void init()
    {
        QVERIFY(m_bench.open(kUiu8Fixture, kUiu8Type));
        QVERIFY(readUserModes(*ctrl()));
        m_window = m_bench.window.get();
        ui = m_window->form();
        m_window->showController(ctrl());
        dev().clearLog();
    }

    void cleanup()
    {
        m_bench.close();
        m_window = nullptr;
    }

    void tilesAndBadge();
    void hiddenEmptyModesAndTheMenuOnTheClickedMode();
    void deleteAsksFirst();
    void recallOfAnEmptySlotWritesNothing();
    void recallRefreshesTheViews();
    void saveAsksBeforeOverwriting();
    void saveIntoAnEmptySlotAsksNothing();
    void saveByKeyboardWritesOnlyOnEnter();
    void previewOpensOnTheClickedModeAndRecalls();
    void clearAll();
    void clearWhileNotConnected();
    void noUserModes();
    void expandAndCollapse();
    void openingAndClosingLeavesNothingBehind();
};

void MainWindowUserModesTest::tilesAndBadge()
{
    QCOMPARE(list()->count(), 4);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(tileName(row), QStringLiteral("用户模式%1").arg(row + 1));
    QCOMPARE(list()->item(0)->sizeHint(), QSize(125, 90));
    QVERIFY(badged(3));
    for (int row = 0; row < 3; ++row)
        QVERIFY2(!badged(row), qPrintable(QString::number(row)));
    SaveArtifact(ui->frame_usermodelist, QStringLiteral("mainwindow_usermodes"));

    // A click selects: the preview then opens on that mode.
    tile(1)->click();
    QVERIFY(FinishWorkers());
    QMetaObject::invokeMethod(m_window, "slot_preview");
    User_preview *preview = OpenTopLevel<User_preview>();
    QVERIFY(preview);
    QCOMPARE(preview->currentIndex(), 1);
}

// Hidden empty modes leave tiles 2 and 4 in rows 0 and 1; the menu acts on
// the mode under the click; a free spot opens no menu.
void MainWindowUserModesTest::hiddenEmptyModesAndTheMenuOnTheClickedMode()
{
    QMenu *heading = headingMenu();
    QVERIFY(heading);
    QCOMPARE(menuTexts(heading), (QStringList{QStringLiteral("隐藏空白用户模式"), QStringLiteral("清空所有用户模式")}));
    trigger(heading, QStringLiteral("隐藏空白用户模式"));
    QCOMPARE(list()->count(), 2);
    QCOMPARE(tileName(0), QStringLiteral("用户模式2"));
    QCOMPARE(tileName(1), QStringLiteral("用户模式4"));
    QVERIFY(badged(1));
    SaveArtifact(ui->frame_usermodelist, QStringLiteral("mainwindow_usermodes_hidden"));

    // A free spot right of the tiles.
    rightClick(QPoint(list()->visualItemRect(list()->item(1)).right() + 200, 40));
    QVERIFY(!openMenu());

    rightClickRow(1);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(menuTexts(menu), (QStringList{QStringLiteral("预览"), QStringLiteral("调用"), QStringLiteral("删除"),
                                           QStringLiteral("重命名")}));
    QCOMPARE(menu->width(), 100);
    RecordingConfirmation yes(true);
    trigger(menu, QStringLiteral("删除"));
    QCOMPARE(yes.asked.size(), 1);
    QCOMPARE(status(), QStringLiteral("删除用户模式4成功! "));
    QCOMPARE(emu::userModeMark(dev(), 3), emu::kUserModeMarkEmpty);
    QCOMPARE(emu::userModeMark(dev(), 1), emu::kUserModeMarkStored);
    QCOMPARE(list()->count(), 1);

    heading = headingMenu();
    QVERIFY(heading);
    QCOMPARE(heading->actions().first()->text(), QStringLiteral("显示空白用户模式"));
    trigger(heading, QStringLiteral("显示空白用户模式"));
    QCOMPARE(list()->count(), 4);
}

// Deleting a stored user mode asks first, naming it; 取消 leaves the slot
// stored and sends nothing.
void MainWindowUserModesTest::deleteAsksFirst()
{
    ctrl()->UserModes[1]->UserMode_CustName = L"晚场";
    RecordingConfirmation no(false);
    rightClickRow(1);
    trigger(openMenu(), QStringLiteral("删除"));
    QCOMPARE(no.asked.size(), 1);
    QCOMPARE(no.asked[0].title, QStringLiteral("删除用户模式"));
    QCOMPARE(no.asked[0].text, QStringLiteral("确定删除用户模式2（晚场）？删除后无法恢复。"));
    QCOMPARE(dev().requestCount(), size_t(0));
    QCOMPARE(emu::userModeMark(dev(), 1), emu::kUserModeMarkStored);
    QCOMPARE(list()->count(), 4);

    no.answer = true;
    rightClickRow(1);
    trigger(openMenu(), QStringLiteral("删除"));
    QCOMPARE(no.asked.size(), 2);
    QCOMPARE(status(), QStringLiteral("删除用户模式2成功! "));
    QCOMPARE(emu::userModeMark(dev(), 1), emu::kUserModeMarkEmpty);
    QVERIFY(uitest::CountNear(ui->label_tishi, uitest::StatusBlue()) >= 20);
}

void MainWindowUserModesTest::recallOfAnEmptySlotWritesNothing()
{
    rightClickRow(2);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    dev().clearLog();
    trigger(menu, QStringLiteral("调用"));
    QCOMPARE(status(), QStringLiteral("用户模式3未保存，无法调用! "));
    QCOMPARE(m_bench.processor.changes(), QStringList());
    QCOMPARE(ctrl()->UserMode_Ord, uint16_t(4));
}

void MainWindowUserModesTest::recallRefreshesTheViews()
{
    QCOMPARE(ui->listPicArea->count(), 4);
    rightClickRow(1);
    QMenu *menu = openMenu();
    QVERIFY(menu);
    trigger(menu, QStringLiteral("调用"));
    QCOMPARE(status(), QStringLiteral("调用用户模式2成功，并且成功刷新界面! "));
    QCOMPARE(m_bench.processor.changes(), (QStringList{QStringLiteral("write 362 2 = 02 00"), QStringLiteral("apply")}));
    QCOMPARE(ctrl()->UserMode_Ord, uint16_t(2));
    QVERIFY(badged(1));
    QVERIFY(!badged(3));
    // The processor runs the stored setup, and the window list shows it: its
    // one open window instead of the four of before.
    QVERIFY(dev().readRegisters(0x380, 1760) == emu::userModeData(dev(), 1));
    QCOMPARE(ui->listPicArea->count(), 1);
}

void MainWindowUserModesTest::saveAsksBeforeOverwriting()
{
    RecordingInformation boxes;
    // Something on the live screen that slot 1 does not hold yet.
    dev().writeRegisters(0x8E0 + 26 * 5, {0x01, 0x00});
    const std::vector<uint8_t> live = dev().readRegisters(0x380, 1760);
    const std::vector<uint8_t> before = emu::userModeData(dev(), 1);
    QVERIFY(before != live);

    for (bool confirm : {false, true}) {
        ui->pushButton_save_user->click();
        QVERIFY(FinishWorkers());
        saveUserDate *popup = OpenTopLevel<saveUserDate>();
        QVERIFY(popup);
        if (!confirm)
            SaveArtifact(popup, QStringLiteral("mainwindow_savepopup"));
        dev().clearLog();
        clickSlot(popup, 1);
        QTRY_VERIFY(OpenTopLevel<Dig_tip_notnull>());
        Dig_tip_notnull *prompt = OpenTopLevel<Dig_tip_notnull>();
        QCOMPARE(prompt->windowTitle(), QStringLiteral("保存用户模式"));
        QCOMPARE(prompt->form()->label_2->text(),
                 QStringLiteral("当前用户模式非空，保存将会覆盖此用户模式\n数据，是否继续？"));
        answer(prompt, confirm);
        if (!confirm) {
            // Only the slot was read again.
            QCOMPARE(m_bench.processor.changes(), QStringList());
            QVERIFY(emu::userModeData(dev(), 1) == before);
        } else {
            QCOMPARE(status(), QStringLiteral("保存用户模式2成功！! "));
            QCOMPARE(m_bench.processor.changes(), storeWrites(1));
            QCOMPARE(emu::userModeMark(dev(), 1), emu::kUserModeMarkStored);
            QVERIFY(emu::userModeData(dev(), 1) == live);
        }
    }
    QCOMPARE(boxes.shown.size(), 0);
}

void MainWindowUserModesTest::saveIntoAnEmptySlotAsksNothing()
{
    ui->pushButton_save_user->click();
    QVERIFY(FinishWorkers());
    QPointer<saveUserDate> popup = OpenTopLevel<saveUserDate>();
    QVERIFY(popup);
    clickSlot(popup, 0);
    QTRY_COMPARE(status(), QStringLiteral("保存用户模式1成功！! "));
    // The popup went with the pick: nothing shows the slot as still empty.
    QTRY_VERIFY(!popup);
    QVERIFY(!OpenTopLevel<Dig_tip_notnull>());
    QCOMPARE(emu::userModeMark(dev(), 0), emu::kUserModeMarkStored);
    QVERIFY(emu::userModeData(dev(), 0) == dev().readRegisters(0x380, 1760));
    // The list follows: tile 1 shows a stored mode now.
    QCOMPARE(list()->count(), 4);

    // A processor that refuses the save: box and status.
    RecordingInformation boxes;
    dev().addFault(emu::Fault::status(9).forCommand(0x60));
    ui->pushButton_save_user->click();
    QVERIFY(FinishWorkers());
    clickSlot(OpenTopLevel<saveUserDate>(), 2);
    QTRY_COMPARE(status(), QStringLiteral("保存用户模式3失败！! "));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存用户模式3失败！")});
    // A failure in red, with no blue left of the success before it.
    QVERIFY(uitest::CountNear(ui->label_tishi, uitest::StatusRed()) >= 20);
    QCOMPARE(uitest::CountNear(ui->label_tishi, uitest::StatusBlue()), 0);
    SaveArtifact(ui->label_tishi, QStringLiteral("mainwindow_status_failure"));

    // A slot whose re-read fails may have been stored meanwhile: the
    // question comes first, says that the slot could not be read, and
    // nothing is written before it is answered; 取消 writes nothing, 确定
    // saves.
    for (bool confirm : {false, true}) {
        dev().clearLog();
        dev().addFault(emu::Fault::status(9).forCommand(0x61));
        ui->pushButton_save_user->click();
        QVERIFY(FinishWorkers());
        clickSlot(OpenTopLevel<saveUserDate>(), 2);
        QTRY_VERIFY(OpenTopLevel<Dig_tip_notnull>());
        Dig_tip_notnull *prompt = OpenTopLevel<Dig_tip_notnull>();
        QCOMPARE(prompt->windowTitle(), QStringLiteral("保存用户模式"));
        QCOMPARE(prompt->form()->label_2->text(),
                 QStringLiteral("读取用户模式3失败，无法确认其是否为空，是否仍然保存？"));
        QVERIFY(emu::userModeMark(dev(), 2) != emu::kUserModeMarkStored);
        QVERIFY(m_bench.processor.changes().isEmpty());
        if (!confirm)
            SaveArtifact(prompt, QStringLiteral("mainwindow_save_unreadable_slot"));
        answer(prompt, confirm);
        if (!confirm) {
            QVERIFY(m_bench.processor.changes().isEmpty());
            QVERIFY(emu::userModeMark(dev(), 2) != emu::kUserModeMarkStored);
        } else {
            QCOMPARE(status(), QStringLiteral("保存用户模式3成功！! "));
            QCOMPARE(m_bench.processor.changes(), storeWrites(2));
            QCOMPARE(emu::userModeMark(dev(), 2), emu::kUserModeMarkStored);
        }
    }
}

// In the popup the arrow keys only move the current tile: nothing is stored
// until Enter chooses the tile (user mode 3, empty: stored at once).
void MainWindowUserModesTest::saveByKeyboardWritesOnlyOnEnter()
{
    ui->pushButton_save_user->click();
    QVERIFY(FinishWorkers());
    QPointer<saveUserDate> popup = OpenTopLevel<saveUserDate>();
    QVERIFY(popup);
    QApplication::setActiveWindow(popup);
    QVERIFY(QTest::qWaitForWindowActive(popup));
    QListWidget *tiles = popup->form()->listPicArea;
    tiles->setFocus();
    tiles->setCurrentRow(0);
    dev().clearLog();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(tiles, Qt::Key_Right);
    QTest::keyClick(tiles, Qt::Key_Left);
    SettleEvents();
    QCOMPARE(tiles->currentRow(), 2);
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(dev().requestCount(), size_t(0));
    QVERIFY(emu::userModeMark(dev(), 2) != emu::kUserModeMarkStored);
    QVERIFY(!OpenTopLevel<Dig_tip_notnull>());

    QTest::keyClick(tiles, Qt::Key_Return);
    QTRY_COMPARE(status(), QStringLiteral("保存用户模式3成功！! "));
    QTRY_VERIFY(!popup);
    QCOMPARE(emu::userModeMark(dev(), 2), emu::kUserModeMarkStored);
    QVERIFY(emu::userModeData(dev(), 2) == dev().readRegisters(0x380, 1760));
}

// The preview opens on the mode under the click; its "调用" recalls the mode
// it shows.
void MainWindowUserModesTest::previewOpensOnTheClickedModeAndRecalls()
{
    User_preview *preview = previewFromMenu(3);
    QVERIFY(preview);
    QCOMPARE(preview->currentIndex(), 3);
    preview->form()->listWidget->setCurrentRow(0);
    QCOMPARE(preview->currentIndex(), 1);
    preview->form()->pushButton->click();
    QVERIFY(FinishWorkers());
    QCOMPARE(status(), QStringLiteral("调用用户模式2成功，并且成功刷新界面! "));
    QCOMPARE(ctrl()->UserMode_Ord, uint16_t(2));
    SettleEvents();
    QVERIFY(!OpenTopLevel<User_preview>());

    // An empty mode has nothing to preview.
    rightClickRow(0);
    trigger(openMenu(), QStringLiteral("预览"));
    QCOMPARE(status(), QStringLiteral("该用户模式不存在或者用户模式无参数! "));
    QVERIFY(!OpenTopLevel<User_preview>());
}

void MainWindowUserModesTest::clearAll()
{
    QMenu *heading = headingMenu();
    QVERIFY(heading);
    trigger(heading, QStringLiteral("清空所有用户模式"));
    Dig_tip_notnull *prompt = OpenTopLevel<Dig_tip_notnull>();
    QVERIFY(prompt);
    QCOMPARE(prompt->windowTitle(), QStringLiteral("清空所有用户模式"));
    QCOMPARE(prompt->form()->label_2->text(), QStringLiteral("确定清空所有用户模式？"));
    prompt->form()->pushButton_save->click();
    QVERIFY(FinishWorkers());
    QCOMPARE(status(), QStringLiteral("清空所有用户模式成功！! "));
    for (uint16_t n = 0; n < 4; ++n)
        QCOMPARE(emu::userModeMark(dev(), n), emu::kUserModeMarkEmpty);
    QCOMPARE(list()->count(), 4);
    QVERIFY(!badged(3));
}

void MainWindowUserModesTest::clearWhileNotConnected()
{
    RecordingInformation boxes;
    ctrl()->Connected = false;
    trigger(headingMenu(), QStringLiteral("清空所有用户模式"));
    OpenTopLevel<Dig_tip_notnull>()->form()->pushButton_save->click();
    QVERIFY(FinishWorkers());
    QCOMPARE(status(), QStringLiteral("该视频处理器不在连接状态! "));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("该视频处理器不在连接状态! ")});
    QCOMPARE(dev().requestCount(), size_t(0));
}

void MainWindowUserModesTest::noUserModes()
{
    ctrl()->UserModes.clear();
    m_window->showController(ctrl());
    QCOMPARE(list()->count(), 1);
    QCOMPARE(list()->item(0)->text(), QStringLiteral("当前无任何用户模式"));
    QCOMPARE(list()->item(0)->foreground().color(), QColor(Qt::red));
    // The notice is no user mode: no menu on it.
    rightClickRow(0);
    QVERIFY(!openMenu());
}

void MainWindowUserModesTest::expandAndCollapse()
{
    QTest::mouseClick(ui->lbl_usermode_expend, Qt::LeftButton);
    QVERIFY(FinishWorkers());
    QVERIFY(ui->frame_usermodelist->isHidden());
    QTest::mouseClick(ui->lbl_usermode_expend, Qt::LeftButton);
    QVERIFY(FinishWorkers());
    QVERIFY(!ui->frame_usermodelist->isHidden());
}

// Fifty times as the operator does it: the preview from the menu of mode 4,
// with its enlarged view, and the save popup from its button, each closed
// again. No file appears and the process does not grow.
void MainWindowUserModesTest::openingAndClosingLeavesNothingBehind()
{
    const RoundsGrowth growth = measureRounds(50, [this] {
        User_preview *preview = previewFromMenu(3);
        QVERIFY(preview);
        preview->form()->pushButton_2->click();
        QVERIFY(FinishWorkers());
        while (GrabWidgetScreen *viewer = OpenTopLevel<GrabWidgetScreen>())
            viewer->close();
        preview->close();
        ui->pushButton_save_user->click();
        QVERIFY(FinishWorkers());
        saveUserDate *popup = OpenTopLevel<saveUserDate>();
        QVERIFY(popup);
        popup->close();
    });
    qInfo("%s", qPrintable(growth.text()));
    QCOMPARE(growth.widgetsAfter, growth.widgetsBefore);
    QVERIFY(!OpenTopLevel<User_preview>() && !OpenTopLevel<saveUserDate>());
    QCOMPARE(growth.filesLeft, QStringList());
    // The four decoded records the preview and the popup list, kept, would
    // make 240 KB over the rounds; a preview's picture is 3 MB.
    QVERIFY2(growth.withinNoise(160 * 1024, 16 * 1024 * 1024), qPrintable(growth.text()));
    QCOMPARE(dev().requestCount(), size_t(0));
}

QTEST_MAIN(MainWindowUserModesTest)
#include "mainwindow_usermodes_test.moc"
