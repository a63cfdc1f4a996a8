// The user-mode windows against the emulated processor: the save popup that
// picks a slot, the preview with its list, detail line, picture and window
// table, the enlarged snapshot, and that opening and closing them leaves
// nothing behind.
#include "ui/canvas/PaintWinShow.h"
#include "ui/settings/GrabWidgetScreen.h"
#include "ui/settings/User_preview.h"
#include "ui/settings/saveUserDate.h"
#include "ui/settings/userItemWight.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/MemoryUse.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/UserModeBench.h"
#include "ui/widgets/QImageButton.h"

#include "ui_GrabWidgetScreen.h"
#include "ui_User_preview.h"
#include "ui_saveUserDate.h"
#include "ui_userItemWight.h"

#include <QApplication>
#include <QDirIterator>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace uitest;

namespace {

template <class T>
QList<T *> topLevels()
{
    QList<T *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            out << t;
    return out;
}

QString tileText(QListWidget *list, int row)
{
    auto *tile = qobject_cast<QImageButton *>(list->itemWidget(list->item(row)));
    return tile && tile->textLabel() ? tile->textLabel()->text() : QString();
}

// The cells of a table row joined with " | ".
QString tableRow(QTableWidget *table, int row)
{
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells << (table->item(row, c) ? table->item(row, c)->text() : QStringLiteral("(none)"));
    return cells.join(QStringLiteral(" | "));
}

} // namespace

class UserModesTest : public QObject
{
    Q_OBJECT

    UserModeBench m_bench;
    JxZController *ctrl() { return m_bench.controller.get(); }

private slots:
    void initTestCase()
    {
        std::string why;
        QVERIFY2(prepareWindowTests(&why), why.c_str());
    }
    void init() { QVERIFY(m_bench.start()); }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        SettleEvents();
        m_bench.stop();
    }

    void savePopupListsEveryMode();
    void savePopupKeyboard_data();
    void savePopupKeyboard();
    void savePopupEmptyOnly();
    void savePopupClosesWhenDeactivated();
    void savePopupWithoutUserModes();
    void previewOfAStoredMode();
    void previewLeavesOutWindowsNotOpen();
    void previewScale_data();
    void previewScale();
    void previewSelectsTheGivenMode_data();
    void previewSelectsTheGivenMode();
    void previewWithoutUserModes();
    void previewRecallsTheShownMode();
    void previewKeepsTheShownModeWhenTheChosenOneDoesNotRead_data();
    void previewKeepsTheShownModeWhenTheChosenOneDoesNotRead();
    void previewSnapshotStaysInMemory();
    void openingAndClosingLeavesNothingBehind();

private:
    User_preview *openPreview(int index);
};

User_preview *UserModesTest::openPreview(int index)
{
    auto *preview = new User_preview(m_bench.decoded(uint16_t(index)).release());
    preview->setController(ctrl(), index);
    preview->show();
    return preview;
}


// Four tiles numbered 1 to 4, named by position; a click on a tile reports
// its slot and closes the popup.
void UserModesTest::savePopupListsEveryMode()
{
    ctrl()->UserModes[2]->UserMode_CustName = L"晚场";
    QPointer<saveUserDate> popup = new saveUserDate(ctrl());
    popup->setController(ctrl());
    QSignalSpy picked(popup.data(), &saveUserDate::saveuseid);
    QVERIFY(popup->isWindow() && (popup->windowFlags() & Qt::FramelessWindowHint));
    QListWidget *list = popup->form()->listPicArea;
    QCOMPARE(list->count(), 4);
    QCOMPARE(tileText(list, 0), QStringLiteral("用户模式1"));
    QCOMPARE(tileText(list, 2), QStringLiteral("晚场"));
    QCOMPARE(tileText(list, 3), QStringLiteral("用户模式4"));
    QCOMPARE(list->item(0)->sizeHint(), QSize(122, 90));
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    SaveArtifact(popup, QStringLiteral("saveuserdate_all"));

    auto *tile = list->itemWidget(list->item(3));
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 3);
    // Chosen is done: the popup does not stay to show the slot as it was.
    QTRY_VERIFY(!popup);
}

// The keyboard: the arrow keys move the current tile and choose nothing;
// Enter chooses the current tile, whether the list or a tile has the focus.
void UserModesTest::savePopupKeyboard_data()
{
    QTest::addColumn<bool>("onTile");
    QTest::newRow("focus in the list") << false;
    QTest::newRow("focus on a tile") << true;
}

void UserModesTest::savePopupKeyboard()
{
    QFETCH(bool, onTile);
    QPointer<saveUserDate> popup = new saveUserDate(ctrl());
    popup->setController(ctrl());
    QSignalSpy picked(popup.data(), &saveUserDate::saveuseid);
    popup->show();
    QApplication::setActiveWindow(popup);
    QVERIFY(QTest::qWaitForWindowActive(popup));
    QListWidget *list = popup->form()->listPicArea;
    if (onTile) {
        list->itemWidget(list->item(0))->setFocus();
        QCOMPARE(list->currentRow(), 0);
    } else {
        list->setFocus();
        list->setCurrentRow(0);
    }
    const auto focused = [] { return QApplication::focusWidget(); };
    QTest::keyClick(focused(), Qt::Key_Right);
    QTest::keyClick(focused(), Qt::Key_Right);
    QTest::keyClick(focused(), Qt::Key_Left);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(picked.count(), 0);
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(m_bench.processor.changes(), QStringList());

    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 1);
    QTRY_VERIFY(!popup);
}

void UserModesTest::savePopupEmptyOnly()
{
    QPointer<saveUserDate> popup = new saveUserDate(ctrl());
    popup->setController(ctrl());
    QSignalSpy picked(popup.data(), &saveUserDate::saveuseid);
    QListWidget *list = popup->form()->listPicArea;
    // Making a row current chooses nothing.
    list->setCurrentRow(1);
    QCOMPARE(picked.count(), 0);

    popup->form()->checkBox->setChecked(true);
    QCOMPARE(list->count(), 2);
    QCOMPARE(popup->rowMap(), (QMap<int, int>{{0, 0}, {1, 2}}));
    QCOMPARE(tileText(list, 1), QStringLiteral("用户模式3"));
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    SaveArtifact(popup, QStringLiteral("saveuserdate_emptyonly"));

    // Rebuilding reports nothing.
    popup->form()->checkBox->setChecked(false);
    QCOMPARE(list->count(), 4);
    popup->form()->checkBox->setChecked(true);
    QCOMPARE(picked.count(), 0);

    // The tile of row 1 is slot 3 (position 2).
    QTest::mouseClick(list->itemWidget(list->item(1)), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 2);
    QTRY_VERIFY(!popup);
}

void UserModesTest::savePopupClosesWhenDeactivated()
{
    QWidget other;
    other.resize(200, 200);
    other.show();
    QPointer<saveUserDate> popup = new saveUserDate(ctrl());
    popup->setController(ctrl());
    popup->show();
    QApplication::setActiveWindow(popup);
    QTRY_VERIFY(popup && popup->isActiveWindow());
    QApplication::setActiveWindow(&other);
    // Closed, and deleted with its decoded user modes.
    QTRY_VERIFY(!popup);
}

void UserModesTest::savePopupWithoutUserModes()
{
    ctrl()->UserModes.clear();
    auto *popup = new saveUserDate(ctrl());
    popup->setController(ctrl());
    QListWidget *list = popup->form()->listPicArea;
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("当前无任何用户模式"));
    QCOMPARE(list->item(0)->foreground().color(), QColor(Qt::red));
    QCOMPARE(popup->rowMap().size(), 0);
    popup->close();
}

// User mode 4: eight windows of which three are open, LED 3840 x 2160.
void UserModesTest::previewOfAStoredMode()
{
    User_preview *preview = openPreview(3);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    const Ui::User_preview &f = *preview->form();
    QCOMPARE(preview->windowTitle(), QStringLiteral("预览"));
    // Its frame fits a 1366 x 768 screen's room of 1366 x 728.
    QCOMPARE(preview->size(), QSize(1152, 688));
    QVERIFY(preview->isWindowModified() == false && preview->windowModality() == Qt::ApplicationModal);

    // The list holds the two stored modes; the row of mode 4 is selected.
    QCOMPARE(f.listWidget->count(), 2);
    auto *row1 = qobject_cast<userItemWight *>(f.listWidget->itemWidget(f.listWidget->item(1)));
    QVERIFY(row1);
    QCOMPARE(row1->form()->labelid->text(), QStringLiteral("4"));
    QCOMPARE(row1->form()->label_name->text(), QStringLiteral("用户模式4"));
    QCOMPARE(f.listWidget->currentRow(), 1);
    QCOMPARE(preview->currentIndex(), 3);

    QCOMPARE(f.label_name->text(), QStringLiteral("ID: 4 名称：用户模式4"));
    QCOMPARE(f.label_led->text(), QStringLiteral("LED参数: 3840 x 2160"));
    QCOMPARE(f.label_wincount->text(), QStringLiteral("画面总数: 3"));
    QCOMPARE(f.label_user->text(), QStringLiteral("状态：正在使用"));
    QVERIFY(f.label_duibi->text().startsWith(QStringLiteral("亮度: 77 对比度: 33 音量: ")));

    // Three rows, in window order.
    QTableWidget *table = f.tableWidget;
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("信号源"));
    QCOMPARE(tableRow(table, 0), QStringLiteral("画面1 | HDMI1 | 位置: [0,0] 大小：1920x1080 | 无"));
    QCOMPARE(tableRow(table, 1),
             QStringLiteral("画面2 | HDMI2 crop 1 | 位置: [100,50] 大小：640x360 | 位置: [0,0] 大小：960 x540"));
    QCOMPARE(tableRow(table, 2), QStringLiteral("画面4 | HDMI1 | 位置: [1920,1080] 大小：1920x1080 | 无"));
    QCOMPARE(table->item(1, 3)->textAlignment(), int(Qt::AlignCenter));

    // The picture holds every window up to the model's count, the closed
    // ones inactive, at min(951 x 100 / 3840, 380 x 100 / 2160) = 17 %.
    PaintWinShow *canvas = preview->canvas();
    QVERIFY(canvas);
    QCOMPARE(canvas->percent(), 17.0f);
    QCOMPARE(canvas->getWindows().size(), 8);
    QVERIFY(!canvas->getWindows()[2].texts.active);
    QCOMPARE(canvas->getWindows()[3].texts.resolutionText, QStringLiteral("1920x1080@60Hz"));
    QCOMPARE(canvas->parentWidget(), f.scrollArea_2->viewport());
    SaveArtifact(preview, QStringLiteral("userpreview_mode4"));

    // Choosing mode 2 in the list shows it; it is not in use.
    f.listWidget->setCurrentRow(0);
    QCOMPARE(preview->currentIndex(), 1);
    QCOMPARE(f.label_name->text(), QStringLiteral("ID: 2 名称：用户模式2"));
    QCOMPARE(f.label_user->text(), QStringLiteral("状态：未使用"));
    QCOMPARE(f.tableWidget->rowCount(), 1);
    QCOMPARE(preview->canvas()->getWindows().size(), 8);
    SaveArtifact(preview, QStringLiteral("userpreview_mode2"));
}

// Only status 1 is an open window: a window of status 2 is neither counted,
// nor listed, nor drawn, though it is handed to the picture (inactive).
void UserModesTest::previewLeavesOutWindowsNotOpen()
{
    // Window 3 of user mode 4 (open, at 1920, 1080) takes status 2.
    m_bench.dev().writeRegisters(slotRegister(3, 0x8E0 + 26 * 3), {0x02, 0x00});
    QCOMPARE(ctrl()->RefreshUserMode(3), RC_OK);
    User_preview *preview = openPreview(3);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    const Ui::User_preview &f = *preview->form();
    QCOMPARE(preview->shownRecord()->m_vecWindow[3]->Window_Status, uint16_t(2));
    QCOMPARE(f.label_wincount->text(), QStringLiteral("画面总数: 2"));
    QCOMPARE(f.tableWidget->rowCount(), 2);
    QCOMPARE(tableRow(f.tableWidget, 0).section(QStringLiteral(" | "), 0, 0), QStringLiteral("画面1"));
    QCOMPARE(tableRow(f.tableWidget, 1).section(QStringLiteral(" | "), 0, 0), QStringLiteral("画面2"));

    PaintWinShow *canvas = preview->canvas();
    QVERIFY(canvas);
    QCOMPARE(canvas->getWindows().size(), 8);
    QVERIFY(!canvas->getWindows()[3].texts.active);
    QVERIFY(canvas->getWindows()[1].texts.active);
    // Where window 3 would be, (2880, 1620) at 17 %, and where the closed
    // window 2 would be, (2880, 540): the white LED area only.
    const QImage image = canvas->grab().toImage();
    for (const QPoint &p : {QPoint(490, 330), QPoint(490, 92)})
        QVERIFY2(image.pixelColor(p) == QColor(Qt::white), qPrintable(image.pixelColor(p).name()));
    // Window 0 is drawn: its fill is no longer white.
    QVERIFY(image.pixelColor(QPoint(300, 170)) != QColor(Qt::white));
    SaveArtifact(preview, QStringLiteral("userpreview_status2"));
}

// The percentage: 100 when the width fits the outer area less 50 or the
// height does; otherwise the smaller of the two shares of the picture area.
void UserModesTest::previewScale_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("percent");
    QTest::newRow("width fits") << 800 << 2000 << 100.0f;
    QTest::newRow("height fits the outer area only") << 1920 << 500 << 100.0f;
    QTest::newRow("1920 x 1080") << 1920 << 1080 << 35.0f;
    QTest::newRow("3840 x 2160") << 3840 << 2160 << 17.0f;
}
void UserModesTest::previewScale()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, percent);
    // Slot 1 (user mode 2) takes the LED size.
    const uint8_t led[4] = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
    m_bench.dev().writeRegisters(slotRegister(1, 0x562), std::vector<uint8_t>(led, led + 4));
    QCOMPARE(ctrl()->RefreshUserMode(1), RC_OK);
    User_preview *preview = openPreview(1);
    QVERIFY(preview->canvas());
    QCOMPARE(preview->shownRecord()->LED_W, uint16_t(width));
    QCOMPARE(preview->canvas()->percent(), percent);
}

// The row of the given mode is selected even after unlisted empty modes; a
// mode that is not listed selects row 0.
void UserModesTest::previewSelectsTheGivenMode_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("shown");
    QTest::newRow("mode 4") << 3 << 1 << 3;
    QTest::newRow("mode 2") << 1 << 0 << 1;
    QTest::newRow("empty mode 3") << 2 << 0 << 1;
}
void UserModesTest::previewSelectsTheGivenMode()
{
    QFETCH(int, given);
    QFETCH(int, row);
    QFETCH(int, shown);
    auto *preview = new User_preview(nullptr);
    preview->setController(ctrl(), given);
    QCOMPARE(preview->form()->listWidget->currentRow(), row);
    QCOMPARE(preview->currentIndex(), shown);
    QVERIFY(preview->shownRecord());
    preview->close();
}

void UserModesTest::previewWithoutUserModes()
{
    RecordingInformation boxes;
    // No user mode at all: the red item, nothing selected.
    ctrl()->UserModes.clear();
    auto *preview = new User_preview(nullptr);
    preview->setController(ctrl(), 0);
    QListWidget *list = preview->form()->listWidget;
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("当前无用户模式"));
    QCOMPARE(list->item(0)->sizeHint(), QSize(140, 630));
    QVERIFY(!preview->canvas());
    QCOMPARE(preview->form()->label_wincount->text(), QStringLiteral("画面总数: 3 "));

    // No picture yet: the snapshot says so.
    preview->form()->pushButton_2->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("该用户模式下画面还未创建！")});
    QCOMPARE(boxes.shown.at(0).parent, preview);
    preview->close();
}

// "调用" asks for the shown mode and closes the preview.
void UserModesTest::previewRecallsTheShownMode()
{
    QPointer<User_preview> preview = openPreview(3);
    preview->form()->listWidget->setCurrentRow(0);
    QSignalSpy recall(preview.data(), &User_preview::diaoyong);
    preview->form()->pushButton->click();
    QCOMPARE(recall.count(), 1);
    QCOMPARE(recall.at(0).at(0).toInt(), 1);
    SettleEvents();
    QVERIFY(!preview);
    QCOMPARE(m_bench.dev().requestCount(), size_t(0));
}

// Mode 2 was listed but no longer reads when the operator clicks it: its
// local copy lost the stored mark (the call succeeds without a record), or
// the slot is gone from the controller's list (the call fails). The preview
// says so and stays on mode 4: what is drawn, what the list highlights and
// what "调用" recalls stay the same mode.
void UserModesTest::previewKeepsTheShownModeWhenTheChosenOneDoesNotRead_data()
{
    QTest::addColumn<bool>("slotGone");
    QTest::newRow("stored mark lost") << false;
    QTest::newRow("slot gone") << true;
}
void UserModesTest::previewKeepsTheShownModeWhenTheChosenOneDoesNotRead()
{
    QFETCH(bool, slotGone);
    RecordingInformation boxes;
    QPointer<User_preview> preview = openPreview(3);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    const Ui::User_preview &f = *preview->form();
    QCOMPARE(f.listWidget->currentRow(), 1);
    const JxKYRModeParas *shown = preview->shownRecord();
    PaintWinShow *canvas = preview->canvas();

    if (slotGone)
        ctrl()->UserModes.resize(1);
    else
        ctrl()->UserModes[1]->UserMode_Data[0] = 0xFF;
    QListWidget *list = f.listWidget;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    SettleEvents();

    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("用户模式不存在或者用户模式无参数! ")});
    // Highlighted: the row of mode 4, and only it.
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(1)});
    // Shown: mode 4's record, picture and detail line.
    QCOMPARE(preview->currentIndex(), 3);
    QCOMPARE(preview->shownRecord(), shown);
    QCOMPARE(preview->canvas(), canvas);
    QCOMPARE(f.label_name->text(), QStringLiteral("ID: 4 名称：用户模式4"));
    QCOMPARE(f.label_led->text(), QStringLiteral("LED参数: 3840 x 2160"));
    SaveArtifact(preview, QStringLiteral("userpreview_unreadable_choice"));

    // Recalled: mode 4.
    QSignalSpy recall(preview.data(), &User_preview::diaoyong);
    f.pushButton->click();
    QCOMPARE(recall.count(), 1);
    QCOMPARE(recall.at(0).at(0).toInt(), 3);
    SettleEvents();
    QVERIFY(!preview);
}

// The enlarged view shows the picture grabbed in memory; no file appears.
void UserModesTest::previewSnapshotStaysInMemory()
{
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    QDir::setCurrent(work.path());
    User_preview *preview = openPreview(3);
    preview->form()->pushButton_2->click();
    const QList<GrabWidgetScreen *> viewers = topLevels<GrabWidgetScreen>();
    QCOMPARE(viewers.size(), 1);
    GrabWidgetScreen *viewer = viewers.first();
    QCOMPARE(viewer->windowTitle(), QStringLiteral("画面参数"));
    // On this screen (the offscreen platform's 800 x 600) the view takes the
    // room it has, title bar included.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(viewer->size(), QSize(std::min(1376, room.width()), std::min(768, room.height() - 40)));
    QCOMPARE(preview->snapshot().size(), QSize(653, 367));
    // Where a screen has the room it is 1376 x 768; on a 1366 x 768 laptop
    // (room 1366 x 728) it shrinks to fit; the picture keeps its aspect ratio.
    const struct
    {
        QRect room;
        QSize view;
        QSize picture;
    } screens[] = {{QRect(0, 0, 1920, 1040), QSize(1376, 768), QSize(1366, 768)},
                   {QRect(0, 0, 1366, 728), QSize(1366, 688), QSize(1224, 688)}};
    for (const auto &screen : screens) {
        viewer->fitInto(screen.room);
        QCOMPARE(viewer->size(), screen.view);
        QCOMPARE(viewer->form()->label->geometry(), QRect(QPoint(0, 0), screen.view));
        QCOMPARE(viewer->form()->label->pixmap(Qt::ReturnByValue).size(), screen.picture);
    }
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    SaveArtifact(viewer, QStringLiteral("grabwidgetscreen"));
    viewer->close();
    preview->close();
    SettleEvents();
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QDir::setCurrent(before);
}

// Fifty openings and closings of the preview (with its enlarged view) and of
// the save popup leave no file and no heap growth beyond noise.
void UserModesTest::openingAndClosingLeavesNothingBehind()
{
    const RoundsGrowth growth = measureRounds(50, [this] {
        User_preview *preview = openPreview(3);
        preview->form()->pushButton_2->click();
        for (GrabWidgetScreen *viewer : topLevels<GrabWidgetScreen>())
            viewer->close();
        preview->close();
        auto *popup = new saveUserDate(ctrl());
        popup->setController(ctrl());
        popup->show();
        popup->close();
    });
    qInfo("%s", qPrintable(growth.text()));
    QCOMPARE(growth.widgetsAfter, growth.widgetsBefore);
    QCOMPARE(growth.filesLeft, QStringList());
    // Each round lists four decoded user-mode records (about 1.2 KB each):
    // kept, they would make 240 KB over the rounds; one leaked preview
    // picture alone is 3 MB of the resident set. What nothing refers to any
    // more the leak check at exit reports.
    QVERIFY2(growth.withinNoise(160 * 1024, 16 * 1024 * 1024), qPrintable(growth.text()));
}

QTEST_MAIN(UserModesTest)
#include "usermodes_test.moc"
