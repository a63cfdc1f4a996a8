// The window layout editor against the emulated processor, on a model whose
// window modes are free and floating (EDT-FLOAT: 16 windows, a grid of 4 x 2
// output channels and a budget of 23 channels): what it opens with, the
// channel limit, the apply as one write, the count and selection rules, the
// reset question and the limits picture, and the refusals before anything
// is built.

#include "editors_fixture.h"

#include "JxCore/JxDnController.h"
#include "JxCore/JxRwController.h"
#include "JxCore/Records/JxKYRWinLayout.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/canvas/WinReset.h"
#include "ui/canvas/picLine.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/PixelProbe.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/widgets/QImageButton.h"

#include "ui_MainWindow.h"
#include "ui_PictureLayout.h"
#include "ui_WinReset.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

using editorstest::Calls;
using editorstest::ComboItems;
using editorstest::typeInto;
using editorstest::Utf8;

namespace {

// The spin boxes of the selected window: "x,y wxh".
QString ShownRect(const Ui::PictureLayout *ui)
{
    return QString("%1,%2 %3x%4")
        .arg(ui->spinBox_Win_X->value())
        .arg(ui->spinBox_Win_Y->value())
        .arg(ui->spinBox_Win_W->value())
        .arg(ui->spinBox_Win_H->value());
}

// Position of the checked window button, -1 when none is.
int CheckedWindowButton(const Ui::PictureLayout *ui)
{
    for (int row = 0; row < ui->listWidget_win->count(); ++row) {
        auto *button = qobject_cast<QAbstractButton *>(ui->listWidget_win->itemWidget(ui->listWidget_win->item(row)));
        if (button && button->isChecked())
            return row;
    }
    return -1;
}

} // namespace

class LayoutEditorTest : public QObject
{
    Q_OBJECT

    zfixture::Bench m_bench;
    QPointer<PictureLayout> m_editor;

    Ui::PictureLayout *ui() { return m_editor->form(); }

    // The editor opened for the bench's controller, shown.
    bool openEditor()
    {
        m_editor = PictureLayout::open(&m_bench.ctrl());
        if (!m_editor)
            return false;
        m_editor->show();
        return QTest::qWaitForWindowExposed(m_editor);
    }

    void chooseCount(int count) { ui()->comboBox->setCurrentIndex(count - 1); }

private slots:
    void initTestCase() { QVERIFY(editorstest::prepare("editors")); }

    void init() { QVERIFY(editorstest::startBench(m_bench, "editors")); }

    void cleanup()
    {
        CloseTopLevelWindows();
        m_bench.stop();
    }

    // Modes 0 and 2 allowed: the editor opens in floating mode with split
    // display disabled and the float note shown; the count offers the
    // model's 16 windows.
    void opensInFloatingMode()
    {
        RecordingInformation boxes;
        QVERIFY(openEditor());
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(m_editor->windowTitle(), Utf8("画面布局"));
        QCOMPARE(m_editor->size(), QSize(899, 688));
        QCOMPARE(m_editor->windowModality(), Qt::ApplicationModal);
        QVERIFY(!ui()->radioButton_split->isEnabled());
        QVERIFY(ui()->radioButton_float->isEnabled());
        QVERIFY(ui()->radioButton_float->isChecked());
        QCOMPARE(m_editor->layout()->GetMode(), uint16_t(2));
        QVERIFY(ui()->label_9->isVisible());
        QVERIFY(ui()->label_10->isVisible());
        QCOMPARE(ui()->label_21->text(), QString("LED: 1920x1080"));
        QCOMPARE(ui()->label_8->text(), Utf8("(当前模式最多支持16画面)"));
        QStringList counts;
        for (int n = 1; n <= 16; ++n)
            counts << QString::number(n);
        QCOMPARE(ComboItems(ui()->comboBox), counts);
        QCOMPARE(ui()->comboBox->currentIndex(), m_editor->windowCount() - 1);
        QCOMPARE(ui()->listWidget_win->count(), int(m_editor->windowCount()));
        QCOMPARE(CheckedWindowButton(ui()), 0);
        QVERIFY(ui()->label_tishi->text().isEmpty());
        // The template list is built from an in-memory snapshot and hidden.
        QVERIFY(!m_editor->thumbnail().isNull());
        QVERIFY(!ui()->listWidget_model->isVisible());
        QVERIFY(!ui()->lineEdit->isVisible());
        // Floating mode: window 1 is the background over the whole screen.
        QCOMPARE(ShownRect(ui()), QString("0,0 1920x1080"));
        QCOMPARE(ui()->label_Win_ID->text(), Utf8("画面ID: 1"));
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));
        SaveArtifact(m_editor, "layout_editor_float");
    }

    // Sixteen windows are 23 channels, the model's budget. Moving window 2
    // across a column border makes it 24: apply is disabled and the warning
    // shown, and apply itself refuses with the same text and sends nothing.
    // Moving it back ends the warning.
    void channelLimit()
    {
        RecordingInformation boxes;
        QVERIFY(openEditor());
        chooseCount(16);
        QVERIFY(ui()->pushButton_apply->isEnabled());
        QVERIFY(!ui()->label_12->isVisible());
        QCOMPARE(m_editor->layout()->GetChannelTotal(), 23u);

        QTest::mouseClick(ui()->listWidget_win->itemWidget(ui()->listWidget_win->item(1)), Qt::LeftButton);
        QCOMPARE(ui()->label_Win_ID->text(), Utf8("画面ID: 2"));
        QCOMPARE(ShownRect(ui()), QString("0,0 240x270"));
        typeInto(ui()->spinBox_Win_X, 400);
        QCOMPARE(ShownRect(ui()), QString("400,0 240x270"));
        QVERIFY(m_editor->layout()->IsChannelLimitExceeded());
        QVERIFY(!ui()->pushButton_apply->isEnabled());
        QVERIFY(ui()->label_12->isVisible());
        QVERIFY(ui()->label_16->isVisible());
        QCOMPARE(ui()->label_12->text(), Utf8("画面布局的总通道数超出当前型号允许的最大通道数!"));
        SaveArtifact(m_editor, "layout_editor_channel_limit");

        m_editor->on_pushButton_apply_clicked();
        QCOMPARE(boxes.texts(), QStringList{Utf8("画面布局的总通道数超出当前型号允许的最大通道数!")});
        QCOMPARE(boxes.shown.at(0).title, Utf8("提示"));
        QVERIFY(m_editor->isVisible());
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));

        typeInto(ui()->spinBox_Win_X, 0);
        QVERIFY(ui()->pushButton_apply->isEnabled());
        QVERIFY(!ui()->label_12->isVisible());
    }

    // Applying 16 windows: one write of 64 + 26 x 16 = 480 bytes at 0x8A0
    // (the level words, zeros, the window mode, the window records), the
    // apply, then the result and the close, each reported.
    void applySixteenWindows()
    {
        QVERIFY(openEditor());
        chooseCount(16);
        QSignalSpy changes(m_editor.data(), &PictureLayout::KYRwindowChange);
        QTest::mouseClick(ui()->pushButton_apply, Qt::LeftButton);
        QVERIFY(FinishWorkers());   // the apply runs on the worker

        const QStringList wire = m_bench.wire();
        QCOMPARE(wire.mid(0, 3), QStringList({"info", "write 8a0 480", "apply"}));
        QCOMPARE(wire.filter("write").size(), 1);
        const std::vector<std::vector<uint8_t>> writes = m_bench.writesAt(0x8A0);
        QCOMPARE(writes.size(), size_t(1));
        const std::vector<uint8_t> &block = writes[0];
        QCOMPARE(block.size(), size_t(480));
        // The layout puts window 1 at the back and window 16 in front.
        const std::vector<uint8_t> head = testsupport::hex(
            "0F 00 0E 00 0D 00 0C 00 0B 00 0A 00 09 00 08 00 07 00 06 00 05 00 04 00 03 00 02 00 01 00 00 00"
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
            "02 00");   // 0x8DE: floating
        QCOMPARE(zfixture::firstDifference(0x8A0, head, std::vector<uint8_t>(block.begin(), block.begin() + 64)),
                 QString());
        const struct
        {
            int window;
            const char *bytes;
        } records[] = {
            // The background: source 0 over the whole screen, sound on at 50.
            {0, "01 00 00 00 00 00 00 00 00 00 00 00 00 00 80 07 38 04 00 00 32 80 00 00 00 00"},
            // Closed before: opened on its source 5 at 960,0 240x270, sound on at 40.
            {3, "01 00 00 00 00 00 00 00 05 00 C0 03 00 00 F0 00 0E 01 00 00 28 80 00 00 00 00"},
            // Source 1 at 1200,540 240x270.
            {15, "01 00 00 00 00 00 00 00 01 00 B0 04 1C 02 F0 00 0E 01 00 00 00 00 00 00 00 00"},
        };
        for (const auto &r : records) {
            const auto at = block.begin() + 64 + 26 * r.window;
            QCOMPARE(zfixture::firstDifference(0x8E0 + 26 * r.window, testsupport::hex(r.bytes),
                                               std::vector<uint8_t>(at, at + 26)),
                     QString());
        }

        QCOMPARE(Calls(changes), (QList<QVariantList>{{0, false}, {0, true}}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_editor.isNull());
        // The records hold what the processor read back.
        const JxKYRModeParas &p = *m_bench.ctrl().CurrentMode;
        QCOMPARE(p.Window_Mode, uint16_t(2));
        QCOMPARE(zfixture::window(p, 3), QString("s1 5 960,0 240x270 sig 3840x2160@30 t0 r0 h0 -- v40+ L12"));
    }

    // The main window's layout button (the window mode is a layout mode)
    // opens the editor for the shown controller; the apply is reported in
    // the main window's status line.
    void openedFromTheMainWindow()
    {
        RecordingInformation boxes;
        QTemporaryDir dir;
        MainWindowOptions options;
        options.appDir = dir.path();
        options.connectAtStart = false;
        MainWindow window(nullptr, options);
        window.resize(1280, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showController(&m_bench.ctrl());
        QCOMPARE(window.addWindowButton()->textLabel()->text(), Utf8("编辑画面布局"));
        m_bench.dev().clearLog();
        QTest::mouseClick(window.addWindowButton(), Qt::LeftButton);
        m_editor = editorstest::openWindows<PictureLayout>().value(0);
        QVERIFY(m_editor);
        QVERIFY(ui()->radioButton_float->isChecked());
        chooseCount(16);
        QTest::mouseClick(ui()->pushButton_apply, Qt::LeftButton);
        QVERIFY(FinishWorkers());   // the apply runs on the worker
        QCOMPARE(m_bench.wire().filter("write"), QStringList{"write 8a0 480"});
        QCOMPARE(window.form()->label_tishi->text(), Utf8("设置画面布局成功! "));
        QVERIFY(editorstest::openWindows<PictureLayout>().isEmpty());
        QVERIFY(boxes.shown.isEmpty());
    }

    // A refused write keeps the editor open with the failure; its close
    // later reports that result.
    void failedApply()
    {
        QVERIFY(openEditor());
        m_bench.refuseWritesAt(0x8A0, 9);
        QSignalSpy changes(m_editor.data(), &PictureLayout::KYRwindowChange);
        QTest::mouseClick(ui()->pushButton_apply, Qt::LeftButton);
        QVERIFY(FinishWorkers());   // the apply runs on the worker
        QCOMPARE(ui()->label_tishi->text(), Utf8("设置画面布局失败!"));
        // In the failure colour, as every status line shows a failure.
        QVERIFY(uitest::CountNear(ui()->label_tishi, uitest::StatusRed()) > 5);
        QVERIFY(m_editor->isVisible());
        QVERIFY(changes.isEmpty());
        QTest::mouseClick(ui()->pushButton_cancel, Qt::LeftButton);
        QCOMPARE(Calls(changes), (QList<QVariantList>{{9, true}}));
    }

    // Closing without applying reports (0, true) only and sends nothing.
    void cancel()
    {
        QVERIFY(openEditor());
        QSignalSpy changes(m_editor.data(), &PictureLayout::KYRwindowChange);
        chooseCount(4);
        QTest::mouseClick(ui()->pushButton_cancel, Qt::LeftButton);
        QCOMPARE(Calls(changes), (QList<QVariantList>{{0, true}}));
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));
        QCOMPARE(m_bench.ctrl().CurrentMode->Window_Mode, uint16_t(1));
    }

    // With the fifth window selected, three windows move the selection to
    // the third: its values and number are shown while the first window
    // button is the checked one. A click on the canvas selects too.
    void countAndSelection()
    {
        QVERIFY(openEditor());
        chooseCount(16);
        QTest::mouseClick(ui()->listWidget_win->itemWidget(ui()->listWidget_win->item(4)), Qt::LeftButton);
        QCOMPARE(m_editor->selectedWindow(), uint16_t(4));
        QCOMPARE(CheckedWindowButton(ui()), 4);

        chooseCount(3);
        QCOMPARE(ui()->label_tishi->text(), Utf8("当前画面数量为3，并已重置画面布局 ！"));
        QVERIFY(uitest::CountNear(ui()->label_tishi, uitest::StatusBlue()) > 5);
        QCOMPARE(ui()->listWidget_win->count(), 3);
        QCOMPARE(m_editor->selectedWindow(), uint16_t(2));
        QCOMPARE(ui()->label_Win_ID->text(), Utf8("画面ID: 3"));
        const JxKYRWinLayoutItem &third = *m_editor->layout()->GetItem(2);
        QCOMPARE(ShownRect(ui()), QString("%1,%2 %3x%4").arg(third.m_nX).arg(third.m_nY).arg(third.m_nW).arg(third.m_nH));
        QCOMPARE(CheckedWindowButton(ui()), 0);

        // The canvas: a click on window 2 selects it everywhere.
        const QRect second = m_editor->canvas()->getWindows().at(1).show_Rect;
        QTest::mouseClick(m_editor->canvas(), Qt::LeftButton, Qt::NoModifier, second.center());
        QCOMPARE(m_editor->selectedWindow(), uint16_t(1));
        QCOMPARE(CheckedWindowButton(ui()), 1);
        QCOMPARE(ui()->label_Win_ID->text(), Utf8("画面ID: 2"));
    }

    // A layout that arrives without an open window shows one.
    void noOpenWindowShowsOne()
    {
        for (auto &w : m_bench.ctrl().CurrentMode->m_vecWindow)
            w->Window_Status = 0;
        QVERIFY(openEditor());
        QCOMPARE(m_editor->windowCount(), uint16_t(1));
        QCOMPARE(ui()->comboBox->currentText(), QString("1"));
        QCOMPARE(ui()->listWidget_win->count(), 1);
    }

    // The reset question: 取消 changes nothing; 确定 arranges the windows
    // anew. The limits picture opens from the question-mark button.
    void resetAndLimitsPicture()
    {
        QVERIFY(openEditor());
        chooseCount(16);
        QTest::mouseClick(ui()->listWidget_win->itemWidget(ui()->listWidget_win->item(1)), Qt::LeftButton);
        typeInto(ui()->spinBox_Win_X, 400);

        QTest::mouseClick(ui()->pushButton_reset, Qt::LeftButton);
        QList<WinReset *> asks = editorstest::openWindows<WinReset>();
        QCOMPARE(asks.size(), 1);
        WinReset *ask = asks[0];
        QCOMPARE(ask->windowTitle(), QString("Tip"));
        QCOMPARE(ask->size(), QSize(368, 214));
        QCOMPARE(ask->form()->label_2->text(), Utf8("确定将当前模板复位至初始状态？"));
        SaveArtifact(ask, "layout_editor_reset_question");
        QTest::mouseClick(ask->form()->pushButton_cancel, Qt::LeftButton);
        QCOMPARE(ShownRect(ui()), QString("400,0 240x270"));

        QTest::mouseClick(ui()->pushButton_reset, Qt::LeftButton);
        ask = editorstest::openWindows<WinReset>().value(0);
        QVERIFY(ask);
        QTest::mouseClick(ask->form()->pushButton_save, Qt::LeftButton);
        QCOMPARE(ui()->label_tishi->text(), Utf8("画面参数已复位! "));
        QCOMPARE(ShownRect(ui()), QString("0,0 240x270"));
        QVERIFY(ui()->pushButton_apply->isEnabled());
        QVERIFY(editorstest::openWindows<WinReset>().isEmpty());

        QTest::mouseClick(ui()->pushButton_wenhao, Qt::LeftButton);
        const QList<picLine *> pictures = editorstest::openWindows<picLine>();
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures[0]->windowTitle(), Utf8("限制条件"));
        QCOMPARE(pictures[0]->size(), QSize(580, 600));
        QVERIFY(pictures[0]->testAttribute(Qt::WA_DeleteOnClose));
        SaveArtifact(pictures[0], "layout_editor_limits_picture");
    }

    // Controllers the editor cannot work for are refused before anything is
    // built, with the reason, and their window mode is left as it was.
    void refusals_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("text");
        QTest::newRow("second family") << 2 << Utf8("通讯协议不支持该功能! ");
        QTest::newRow("third family") << 3 << Utf8("通讯协议不支持该功能! ");
        QTest::newRow("fourth family, free placement only") << 4 << Utf8("当前条件下，仅支持任意画面布局模式!");
    }
    void refusals()
    {
        QFETCH(int, family);
        QFETCH(QString, text);
        std::unique_ptr<JxKYRController> controller;
        if (family == 2)
            controller = std::make_unique<JxRwController>(20752, 0, false);
        else if (family == 3)
            controller = std::make_unique<JxDnController>(21008, 0, false);
        else
            controller = std::make_unique<JxZController>(27731, 0, false);
        controller->CurrentMode->Window_Mode = 1;

        RecordingInformation boxes;
        QVERIFY(!PictureLayout::open(controller.get()));
        QCOMPARE(boxes.texts(), QStringList{text});
        QCOMPARE(boxes.shown.at(0).title, Utf8("提示"));
        QCOMPARE(controller->CurrentMode->Window_Mode, uint16_t(1));
        QVERIFY(editorstest::openWindows<PictureLayout>().isEmpty());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<PictureLayout *>(w));
    }
};

QTEST_MAIN(LayoutEditorTest)
#include "layouteditor_test.moc"
