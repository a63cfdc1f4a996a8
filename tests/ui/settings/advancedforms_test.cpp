// The test-pattern dialog against the processor emulator over TCP, and the
// VGA correction, fast switch and schedule forms as built: their form tables,
// their pages, and that they send nothing, invent nothing and delete
// themselves when closed.
#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/Sleep.h"
#include "ui/common/ResourcePaths.h"
#include "ui/settings/Frm_colortest.h"
#include "ui/settings/Frm_dingshi_add.h"
#include "ui/settings/Frm_fastchange.h"
#include "ui/settings/Frm_jihua_add.h"
#include "ui/settings/Frm_jihuadingshi.h"
#include "ui/settings/Frm_vgacorrect.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/widgets/QImageButton.h"

#include "emulator/Emulator.h"
#include "support/TestSupport.h"

#include "ui_Frm_colortest.h"
#include "ui_Frm_dingshi_add.h"
#include "ui_Frm_fastchange.h"
#include "ui_Frm_jihua_add.h"
#include "ui_Frm_jihuadingshi.h"
#include "ui_Frm_vgacorrect.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHeaderView>
#include <QPointer>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

// Model number used twice: once for the emulated main unit's device-info record and once when
// connecting the controller, so that both sides describe the same model from the loaded catalogue.
constexpr uint16_t kType = 32101;   // ADV-FULL of the fixture catalogue
// Register address of the current test pattern. pattern() reads two registers from here, and
// controller() seeds them with {5, 0}.
constexpr uint32_t kTestPatternRegister = 0x360;

// Loads the expected picture and converts it to ARGB32, so a comparison with a rendered pixmap
// does not depend on the format each image happened to load in.
QImage Picture(const char *path)
{
    // An unreadable path gives a null QImage, so a comparison against it fails instead of passing
    // by accident.
    return QImage(QString::fromUtf8(path)).convertToFormat(QImage::Format_ARGB32);
}

// The image a QImageButton currently shows in its icon label. It is converted to the same ARGB32
// format as Picture() so the two can be compared with QCOMPARE.
QImage Shown(const QImageButton *button)
{
    return button->iconLabel()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The window frame every one of these forms has.
void CheckWindow(QWidget *w, const QString &title, QSize size)
{
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->size(), size);
    // Equal minimum, maximum and current size means the window has a fixed size.
    QCOMPARE(w->minimumSize(), size);
    QCOMPARE(w->maximumSize(), size);
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    // None of the minimize, maximize or context-help hints may be set on the frame.
    QVERIFY(!(w->windowFlags() &
              (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(w->styleSheet(), QString("font: 13px \"微软雅黑\";"));
}

// Closing deletes the window.
void CheckDeletedOnClose(QWidget *w)
{
    // QPointer becomes null when the widget is destroyed; the last check relies on that.
    QPointer<QWidget> guard = w;
    // The window has WA_DeleteOnClose, so close() only schedules deleteLater and does not delete
    // the widget at once.
    w->close();
    // A window may send something to the processor on its way out.
    QVERIFY(FinishWorkers());
    // Deferred deletes only run when DeferredDelete events are dispatched. Without this line the
    // widget would still exist and the guard would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
}

// One expected child widget: its object name, its geometry relative to its parent, and its text. A
// null text means the text is not checked.
struct Placed
{
    // Object name looked up with findChild, so the widget may be nested at any depth.
    const char *name;
    QRect geometry;
    // UTF-8 text. An empty string still checks that a label or button shows no text.
    const char *text;
};

// Children of root by object name: kind of geometry and text.
void CheckPlaced(QWidget *root, const std::initializer_list<Placed> &widgets)
{
    for (const Placed &p : widgets) {
        // findChild searches recursively, so widgets on hidden stacked pages and inside frames are
        // found too.
        auto *w = root->findChild<QWidget *>(QString::fromLatin1(p.name));
        QVERIFY2(w, p.name);
        QVERIFY2(w->geometry() == p.geometry, p.name);
        // A null text skips only the text check; the geometry has already been checked.
        if (!p.text)
            continue;
        // A widget that is neither a QLabel nor a QAbstractButton compares as empty text.
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        // The object name is passed as the failure message so a mismatch points to the widget.
        QVERIFY2(text == QString::fromUtf8(p.text), p.name);
    }
}

} // namespace

// Each test gets a fresh emulator and controller through controller() and a fresh message-box
// recorder in init(); cleanup() tears them down in the reverse order.
class AdvancedFormsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    // Connected to m_emu's TCP endpoint, so it must be reset before the emulator.
    std::unique_ptr<JxZController> m_controller;
    // Records the message boxes the forms show, with their texts and parents. It is recreated per
    // test, so texts() holds only the current test's boxes.
    std::unique_ptr<RecordingInformation> m_boxes;

    emu::Device &dev() { return m_emu->device(); }

    // Reads the two registers twice and combines the first as the low byte and the second as the
    // high byte. For example, the seeded {5, 0} gives 5.
    uint16_t pattern() { return uint16_t(dev().readRegisters(kTestPatternRegister, 2)[0] |
                                         dev().readRegisters(kTestPatternRegister, 2)[1] << 8); }

    // Builds a new emulator with one unit on each call, so each test calls it at most once.
    JxZController &controller()
    {
        m_emu = std::make_unique<emu::Emulator>(1);
        // The device-info record is set on the emulated main unit before the controller connects.
        dev().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kType));
        // Connects over TCP with the same model number as the device-info record.
        m_controller = ConnectedZController(*m_emu, m_emu->openTcp(), kType);
        // The reference stays valid because m_controller owns the object until cleanup().
        JxZController &c = *m_controller;
        // Something else had put a pattern on the screen.
        dev().writeRegisters(kTestPatternRegister, {5, 0});
        // The value 5 is written straight into the emulated registers after connecting, so tests
        // can see a close switch off a pattern the dialog never set.
        return c;
    }

    // The controller may be null (patternForm passes nullptr). The dialog has no parent; it is
    // deleted by its own close or by CloseTopLevelWindows() in cleanup().
    Frm_colortest *openPatterns(JxKYRController *c)
    {
        auto *dialog = new Frm_colortest(c, nullptr);
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        // A scale of 0 percent is applied to sleeps before any test runs, so code that sleeps does
        // not slow the tests down.
        SetSleepScalePercent(0);
        // Loads a copy of the "advanced" fixture catalogue, which must contain kType for
        // controller() to connect as that model.
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("advanced")));
    }

    // A fresh recorder per test, so each test's box checks start from an empty list.
    void init() { m_boxes = std::make_unique<RecordingInformation>(); }

    void cleanup()
    {
        // Windows close first: a closing test-pattern dialog still sends its switch-off through
        // the controller, which must still exist at that point.
        CloseTopLevelWindows();
        m_controller.reset();
        // The emulator goes after the controller that is connected to it.
        m_emu.reset();
        m_boxes.reset();
    }

    // ---- test patterns -----------------------------------------------------------------

    void patternForm()
    {
        // Opened with no controller, so only the form's layout is checked.
        QPointer<Frm_colortest> dialog = openPatterns(nullptr);
        auto *ui = dialog->form();
        CheckWindow(dialog, "测试图", {531, 280});
        QCOMPARE(ui->frame->geometry(), QRect(10, 10, 501, 211));
        // The frame's style sheet sets the look of unchecked buttons first and of checked buttons
        // last, so a selected pattern stands out.
        QVERIFY(ui->frame->styleSheet().startsWith("QPushButton{\ncolor:black;\nbackground-color: rgb(255, 255, 255);\n}"));
        QVERIFY(ui->frame->styleSheet().endsWith(
            "QPushButton:checked{\ncolor:white;\nbackground-color: rgb(170, 85, 255);\n}"));
        // The eight picture labels carry no text. Their order and names differ from the button
        // ids, for example label_9 sits in the second row's second place.
        CheckPlaced(dialog, {{"label", {10, 15, 100, 60}, ""},    {"label_2", {130, 15, 100, 60}, ""},
                             {"label_3", {250, 15, 100, 60}, ""}, {"label_4", {370, 15, 100, 60}, ""},
                             {"label_5", {10, 110, 100, 60}, ""}, {"label_9", {130, 110, 100, 60}, ""},
                             {"label_7", {250, 110, 100, 60}, ""}, {"label_8", {370, 110, 100, 60}, ""},
                             {"pushButton", {410, 240, 100, 30}, "退出"}});
        // Pictures: six as pixmaps, colour band and horizontal lines by style.
        QLabel *pictures[8] = {ui->label,   ui->label_2, ui->label_3, ui->label_4,
                               ui->label_5, ui->label_9, ui->label_7, ui->label_8};
        // The pictures array is in button-id order. Ids 5 and 7 get their picture through a
        // style-sheet image url; the other six are pixmaps compared pixel by pixel.
        for (int id = 0; id < 8; ++id) {
            if (id == 5 || id == 7) {
                QCOMPARE(pictures[id]->styleSheet(),
                         QString("image: url(%1);").arg(QString::fromUtf8(ResourcePaths::TestPatterns[id])));
            } else {
                QCOMPARE(pictures[id]->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
                         Picture(ResourcePaths::TestPatterns[id]));
            }
        }
        // Button captions in id order: ids 0–3 on the first row, ids 4–7 on the second.
        const QStringList names = {"红", "绿", "蓝", "白", "黑", "色带", "竖线", "横线"};
        QButtonGroup *group = dialog->patternGroup();
        // An exclusive group means one checked button replaces the previous one.
        QVERIFY(group->exclusive());
        QCOMPARE(group->buttons().size(), 8);
        // Worked example: id 6 gives x = {26,146,266,386}[6 % 4] = 266 and y = 182, because ids 4
        // and above use the second row.
        for (int id = 0; id < 8; ++id) {
            auto *button = qobject_cast<QImageButton *>(group->button(id));
            QVERIFY(button);
            QCOMPARE(button->parentWidget(), ui->frame);
            QCOMPARE(button->pos(), QPoint(QList<int>({26, 146, 266, 386})[id % 4], id < 4 ? 85 : 182));
            QCOMPARE(button->textLabel()->text(), names[id]);
            // Every button starts with the unselected picture.
            QCOMPARE(Shown(button), Picture(ResourcePaths::PatternUnselected));
        }
        // Opened without reading the processor's pattern: nothing is marked.
        QVERIFY(!group->checkedButton());
        // Saves an image of the dialog under this name.
        SaveArtifact(dialog, "frm_colortest");
    }

    // A click sends the pattern at once and marks its button; closing,
    // by the button or by the title bar, switches the pattern off.
    void patternChoice_data()
    {
        // Selects how the dialog is closed: by its 退出 button or by close(), as the title bar does.
        QTest::addColumn<bool>("byButton");
        QTest::newRow("退出") << true;
        QTest::newRow("title bar") << false;
    }
    void patternChoice()
    {
        QFETCH(bool, byButton);
        JxZController &c = controller();
        QPointer<Frm_colortest> dialog = openPatterns(&c);
        // Opening sends no request, so the dialog does not read the current pattern.
        QCOMPARE(dev().requestCount(), size_t(0));
        QButtonGroup *group = dialog->patternGroup();

        // Clicks and waits for the send; the value sent is the button id plus one.
        ClickAndFinish(group->button(6));   // 竖线
        // Button 6 gives 6 + 1 = 7 in the register.
        QCOMPARE(pattern(), uint16_t(7));
        // The controller's own record follows the value the processor took.
        QCOMPARE(c.TestPattern, uint16_t(7));
        QCOMPARE(Shown(static_cast<QImageButton *>(group->button(6))), Picture(ResourcePaths::PatternSelected));
        SaveArtifact(dialog, "frm_colortest_vertical_lines");

        // Button 0 gives 0 + 1 = 1.
        ClickAndFinish(group->button(0));   // 红
        QCOMPARE(pattern(), uint16_t(1));
        QCOMPARE(Shown(static_cast<QImageButton *>(group->button(0))), Picture(ResourcePaths::PatternSelected));
        // The previously chosen button goes back to the unselected picture.
        QCOMPARE(Shown(static_cast<QImageButton *>(group->button(6))), Picture(ResourcePaths::PatternUnselected));
        QCOMPARE(group->checkedId(), 0);

        if (byButton)
            ClickAndFinish(dialog->form()->pushButton);
        else
            dialog->close();
        // The close waits for the pattern to be switched off.
        QVERIFY(FinishWorkers());
        // 0 in the register means no pattern is shown.
        QCOMPARE(pattern(), uint16_t(0));
        QCOMPARE(c.TestPattern, uint16_t(0));
        // Runs the deferred delete that WA_DeleteOnClose scheduled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
        // Neither the choices nor the close showed any message box.
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // Closing without a choice still switches a pattern from before off.
    void closingWithoutChoice()
    {
        JxZController &c = controller();
        Frm_colortest *dialog = openPatterns(&c);
        // Still the 5 seeded by controller(), since opening sends nothing.
        QCOMPARE(pattern(), uint16_t(5));
        CheckDeletedOnClose(dialog);
        // The close sent 0 even though no button had been clicked.
        QCOMPARE(pattern(), uint16_t(0));
    }

    // The processor's refusals are shown, with the code; the mark and the
    // record stay on the pattern the processor took last, or on none.
    void patternRefused()
    {
        JxZController &c = controller();
        QPointer<Frm_colortest> dialog = openPatterns(&c);
        QButtonGroup *group = dialog->patternGroup();
        // Captures group by reference, so after group is reassigned below, shown() reads the
        // second dialog's buttons.
        auto shown = [&group](int id) { return Shown(static_cast<QImageButton *>(group->button(id))); };
        // Id 2 sends 3, which the processor accepts.
        ClickAndFinish(group->button(2));   // 蓝, taken
        // Every later request is answered with status 4, including the close's switch-off.
        dev().addFault(emu::Fault::status(4).always());
        ClickAndFinish(group->button(3));
        // The refusal text carries the processor's status code.
        QCOMPARE(m_boxes->texts(), QStringList({"设置测试图失败! (错误码 4)"}));
        QCOMPARE(m_boxes->shown[0].parent, dialog.data());
        // Still 3: the refused value 4 never reached the register.
        QCOMPARE(pattern(), uint16_t(3));
        QCOMPARE(c.TestPattern, uint16_t(3));
        // The mark stays on the last accepted button, id 2.
        QCOMPARE(group->checkedId(), 2);
        QCOMPARE(shown(2), Picture(ResourcePaths::PatternSelected));
        QCOMPARE(shown(3), Picture(ResourcePaths::PatternUnselected));
        dialog->close();
        QVERIFY(FinishWorkers());
        // The refused switch-off has its own message.
        QCOMPARE(m_boxes->texts().last(), QString("关闭测试图失败! (错误码 4)"));
        // This box has no parent, as the dialog is closing.
        QVERIFY(m_boxes->shown.last().parent == nullptr);
        // The record keeps 3 because the switch-off was refused.
        QCOMPARE(c.TestPattern, uint16_t(3));

        // With the controller marked disconnected, a click fails with code 7002.
        c.Connected = false;
        // A new dialog on the same controller; the QPointer now guards it.
        dialog = openPatterns(&c);
        group = dialog->patternGroup();
        ClickAndFinish(group->button(1));
        QCOMPARE(m_boxes->texts().last(), QString("设置测试图失败! (错误码 7002)"));
        // With no accepted pattern, no button is marked.
        QVERIFY(!group->checkedButton());
        QCOMPARE(shown(1), Picture(ResourcePaths::PatternUnselected));
    }

    // ---- VGA correction and fast switch -----------------------------------------------

    void vgaCorrectionForm()
    {
        JxZController &c = controller();
        // Opened through the static open() with the controller and 1.
        Frm_vgacorrect *form = Frm_vgacorrect::open(&c, 1);
        QVERIFY(form->isVisible());
        // Shown as a top-level window with no parent.
        QVERIFY(form->parentWidget() == nullptr);
        auto *ui = form->form();
        CheckWindow(form, "VGA校正", {240, 220});
        QCOMPARE(ui->frame->geometry(), QRect(12, 10, 220, 160));
        QCOMPARE(ui->label_3->text(), QString("VGA-X"));
        QCOMPARE(ui->label_4->text(), QString("VGA-Y"));
        QCOMPARE(ui->label_5->text(), QString("VGA自动调整"));
        QCOMPARE(ui->pushButton_zidong->text(), QString("自动调整"));
        QCOMPARE(ui->label_6->text(), QString("VGA调整只对当前画面生效！"));
        QCOMPARE(ui->pushButton_save->text(), QString("保存"));
        QCOMPARE(ui->pushButton_cancel->text(), QString("取消"));
        // Both spin boxes run from 0 to 99 and start at 0.
        for (QSpinBox *box : {ui->spinBox, ui->spinBox_2}) {
            QCOMPARE(box->minimum(), 0);
            QCOMPARE(box->maximum(), 99);
            QCOMPARE(box->value(), 0);
        }
        SaveArtifact(form, "frm_vgacorrect");
        // The program sends no VGA correction: 自动调整 and 保存 say where it
        // is done, and nothing reaches the processor.
        const QString where = QString::fromUtf8("VGA校正请在视频处理器自身的菜单中进行，本软件不发送VGA校正参数！");
        ClickAndFinish(ui->pushButton_zidong);
        ClickAndFinish(ui->pushButton_save);
        // Both buttons show the same box, one box each.
        QCOMPARE(m_boxes->texts(), QStringList({where, where}));
        // The boxes leave the form open.
        QVERIFY(form->isVisible());
        // Neither button sent a request.
        QCOMPARE(dev().requestCount(), size_t(0));
        // 取消 closes the form, which goes with its closing.
        QPointer<Frm_vgacorrect> guard = form;
        ClickAndFinish(ui->pushButton_cancel);
        // The form may already be deleted or only hidden at this point; either is accepted.
        QVERIFY(!guard || !guard->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        // Closing the form sent nothing either.
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    void fastSwitchForm()
    {
        // Opened with no controller.
        Frm_fastchange *form = Frm_fastchange::open();
        QVERIFY(form->isVisible());
        auto *ui = form->form();
        CheckWindow(form, "快切信源", {300, 200});
        QCOMPARE(ui->frame->geometry(), QRect(12, 10, 280, 140));
        QCOMPARE(ui->label->text(), QString("快切信源状态"));
        QCOMPARE(ui->lbl_changestate->geometry(), QRect(237, 10, 33, 16));
        QVERIFY(ui->lbl_changestate->hasScaledContents());
        // The status label shows the SwitchOn picture, scaled to the label.
        QCOMPARE(ui->lbl_changestate->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
                 Picture(ResourcePaths::SwitchOn));
        QCOMPARE(ui->label_2->text(), QString("快切信源"));
        // The source combo box is empty.
        QCOMPARE(ui->comboBox->count(), 0);
        QCOMPARE(ui->pushButton_2->text(), QString("切换"));
        QCOMPARE(ui->label_3->text(), QString("当前信源"));
        QCOMPARE(ui->label_4->text(), QString("预监信源"));
        QVERIFY(ui->lineEdit->text().isEmpty() && ui->lineEdit_2->text().isEmpty());
        QCOMPARE(ui->pushButton->text(), QString("查询参数"));
        SaveArtifact(form, "frm_fastchange");
        CheckDeletedOnClose(form);
    }

    // ---- schedule forms ------------------------------------------------------------------

    void schedulePage()
    {
        // QPointer, because closing the form deletes it.
        QPointer<Frm_jihuadingshi> form = new Frm_jihuadingshi(nullptr);
        form->show();
        auto *ui = form->form();
        CheckWindow(form, "计划任务&定时切换", {800, 470});
        // Includes widgets on both stacked pages. framejihua sits at -1,-1 inside its page.
        CheckPlaced(form, {{"btn_jihua", {10, 10, 200, 30}, "计划任务"},
                           {"btn_dingshi", {209, 10, 200, 30}, "定时切换"},
                           {"stackedWidget", {10, 39, 780, 380}, nullptr},
                           {"pushButton", {474, 429, 100, 30}, "回读"},
                           {"pushButton_2", {584, 429, 100, 30}, "应用"},
                           {"pushButton_3", {694, 429, 100, 30}, "取消"},
                           {"framejihua", {-1, -1, 780, 380}, nullptr},
                           {"pushButton_4", {235, 8, 80, 24}, "回读"},
                           {"label_8", {18, 45, 14, 17}, "ID"},
                           {"label_10", {119, 45, 52, 17}, "任务内容"},
                           {"label_11", {265, 45, 26, 17}, "周期"},
                           {"label_12", {381, 45, 52, 17}, "执行时间"},
                           {"label_13", {523, 45, 26, 17}, "状态"},
                           {"label_9", {665, 45, 26, 17}, "操作"},
                           {"tb_jihua", {0, 69, 780, 305}, nullptr},
                           {"label_3", {217, 11, 92, 17}, "定时切换列表1"},
                           {"listWidget", {0, 40, 200, 190}, nullptr},
                           {"label_2", {14, 281, 78, 17}, "定时切换状态"},
                           {"comboBox", {10, 310, 160, 28}, nullptr},
                           {"label_4", {217, 45, 14, 17}, "ID"},
                           {"label_5", {304, 45, 78, 17}, "定时切换内容"},
                           {"label_6", {461, 45, 52, 17}, "时间间隔"},
                           {"label_7", {646, 45, 26, 17}, "操作"},
                           {"tb_dingshi_header", {200, 130, 580, 31}, nullptr},
                           {"tb_dingshi", {200, 70, 580, 300}, nullptr}});
        // Both page buttons are checkable and share one checked style.
        for (QPushButton *b : {ui->btn_jihua, ui->btn_dingshi}) {
            QVERIFY(b->isCheckable());
            QCOMPARE(b->styleSheet(), QString("QPushButton:checked{background-color:#F0F4FF;}"));
        }
        // The group's ids match the stacked page order: 0 for tasks, 1 for timers.
        QCOMPARE(form->pageGroup()->id(ui->btn_jihua), 0);
        QCOMPARE(form->pageGroup()->id(ui->btn_dingshi), 1);
        QVERIFY(ui->btn_jihua->isChecked());
        // The form opens on the task page.
        QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_jihua);

        // The task page's image buttons, icon and text placed in the frame.
        const QStringList taskButtons = {"校时", "添加", "清空"};
        QStringList found;
        // Matches by the order findChildren returns them, so their order matters, not only the
        // set.
        for (auto *b : ui->framejihua->findChildren<QImageButton *>())
            found << b->textLabel()->text();
        QCOMPARE(found, taskButtons);

        // Table look; no rows, no list items, no device time: the form says
        // the processor does not support the schedule.
        const struct
        {
            // Expected column widths, row height and look of one table.
            QTableWidget *table;
            QList<int> widths;
            int rowHeight;
        } tables[] = {{ui->tb_jihua, {50, 190, 80, 180, 80, 198}, 48}, {ui->tb_dingshi, {50, 190, 100, 235}, 50}};
        for (const auto &t : tables) {
            QCOMPARE(t.table->columnCount(), t.widths.size());
            for (int col = 0; col < t.widths.size(); ++col)
                QCOMPARE(t.table->columnWidth(col), t.widths[col]);
            // Row height comes from the vertical header's default section size.
            QCOMPARE(t.table->verticalHeader()->defaultSectionSize(), t.rowHeight);
            // Both headers are hidden; the column captions are the separate labels placed above
            // each table.
            QVERIFY(t.table->horizontalHeader()->isHidden() && t.table->verticalHeader()->isHidden());
            QCOMPARE(t.table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(t.table->selectionBehavior(), QAbstractItemView::SelectRows);
            QCOMPARE(t.table->focusPolicy(), Qt::NoFocus);
            QCOMPARE(t.table->styleSheet(),
                     QString("color:#ff000000 ;gridline-color:#ffcccccc ;background:#ffffffff ;selection-color:white;"
                             "selection-background-color:blue;border:none;"
                             "font-family:Microsoft YaHei, Microsoft YaHei-Regular;font-size:13px;"));
            // Both tables start with no rows.
            QCOMPARE(t.table->rowCount(), 0);
        }
        // Only the timer table is checked to forbid editing.
        QCOMPARE(ui->tb_dingshi->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(ui->listWidget->count(), 0);
        // The label must not contain this year text, since no device time is shown.
        QVERIFY(!ui->label->text().contains("2021"));
        QCOMPARE(ui->label_jihua_tip->text(), QString("当前视频处理器不支持计划任务！"));
        // The tip telling that the processor lacks schedule support is visible.
        QVERIFY(ui->label_jihua_tip->isVisible());
        SaveArtifact(form, "frm_jihuadingshi_tasks");

        // The read-back and apply buttons bring no rows.
        ClickAndFinish(ui->pushButton_4);
        // A second read-back still adds nothing.
        ClickAndFinish(ui->pushButton_4);
        ClickAndFinish(ui->pushButton_2);
        QCOMPARE(ui->tb_jihua->rowCount(), 0);
        QCOMPARE(ui->tb_dingshi->rowCount(), 0);

        // Switches the stack to the timer page through the page group.
        ClickAndFinish(ui->btn_dingshi);
        QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_dingshi);
        QVERIFY(ui->btn_dingshi->isChecked() && !ui->btn_jihua->isChecked());
        QCOMPARE(ui->label_dingshi_tip->text(), QString("当前视频处理器不支持定时切换！"));
        QVERIFY(ui->label_dingshi_tip->isVisible());
        found.clear();
        // Some QImageButtons in this frame have no text label; only those with one are collected.
        for (auto *b : ui->frame_dingshi->findChildren<QImageButton *>())
            if (b->textLabel())
                found << b->textLabel()->text();
        QCOMPARE(found, QStringList({"添加列表", "清空列表"}));
        SaveArtifact(form, "frm_jihuadingshi_timers");
        // Clicking the task button brings the stack back to the task page.
        ClickAndFinish(ui->btn_jihua);
        QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_jihua);

        // The bottom "回读" and "取消" open the add forms, keeping the last.
        ClickAndFinish(ui->pushButton);
        QPointer<Frm_jihua_add> task = form->lastTaskForm();
        QVERIFY(task && task->isVisible() && task->parentWidget() == nullptr);
        ClickAndFinish(ui->pushButton_3);
        QPointer<Frm_dingshi_add> entry = form->lastEntryForm();
        QVERIFY(entry && entry->isVisible() && entry->parentWidget() == nullptr);
        // Closing and deleting the task form clears lastTaskForm().
        CheckDeletedOnClose(task);
        QVERIFY(!form->lastTaskForm());
        CheckDeletedOnClose(entry);
        // The schedule form itself also deletes itself on close.
        CheckDeletedOnClose(form);
    }

    void taskForm()
    {
        // Has no parent; WA_DeleteOnClose removes it on close.
        auto *form = new Frm_jihua_add(nullptr);
        form->show();
        auto *ui = form->form();
        CheckWindow(form, "添加计划任务", {500, 300});
        // label_2, label_6 and label_13 share a geometry because each sits on its own stacked
        // page.
        CheckPlaced(form, {{"frame", {12, 10, 480, 240}, nullptr},
                           {"label", {20, 20, 67, 17}, "任务序号: 1"},
                           {"btn_usermode", {1, 58, 120, 28}, "用户模式切换"},
                           {"btn_singalmode", {118, 58, 120, 28}, "画面信源切换"},
                           {"btn_deviceout", {235, 58, 120, 28}, "设备输出控制"},
                           {"btn_listtimer", {352, 58, 120, 28}, "定时切换列表"},
                           {"stackedWidget", {0, 90, 471, 141}, nullptr},
                           {"pushButton_2", {280, 260, 100, 30}, "应用"},
                           {"pushButton_3", {390, 260, 100, 30}, "取消"},
                           {"label_2", {20, 23, 82, 17}, "用户模式切换:"},
                           {"label_6", {20, 23, 82, 17}, "画面信源切换:"},
                           {"label_13", {20, 23, 82, 17}, "定时切换列表:"},
                           {"frame_2", {110, 20, 351, 111}, nullptr},
                           {"label_14", {10, 20, 211, 17}, "暂无定时切换列表！ 去添加"}});
        // Each of the first three pages: repeat row, date and time.
        const QStringList repeats[3] = {{"radioButton", "radioButton_2", "radioButton_3", "radioButton_4"},
                                        {"radioButton_7", "radioButton_5", "radioButton_8", "radioButton_6"},
                                        {"radioButton_11", "radioButton_9", "radioButton_12", "radioButton_10"}};
        // Radio captions in the order of each page's list.
        const QStringList periods = {"单次", "每天", "每周", "每月"};
        // Only the first three pages carry repeat, date and time controls.
        for (int p = 0; p < 3; ++p) {
            QWidget *page = ui->stackedWidget->widget(p);
            QCOMPARE(page->styleSheet(), QString("background-color:white;"));
            for (int r = 0; r < 4; ++r) {
                auto *radio = page->findChild<QRadioButton *>(repeats[p][r]);
                QVERIFY(radio);
                QCOMPARE(radio->text(), periods[r]);
                // x depends only on the position in the row; y is always 74.
                QCOMPARE(radio->geometry(), QRect(QList<int>({107, 184, 261, 338})[r], 74, 47, 16));
            }
            // The date and time edits are direct children of the page, two in all.
            QCOMPARE(page->findChildren<QDateEdit *>(QString(), Qt::FindDirectChildrenOnly).size() +
                         page->findChildren<QTimeEdit *>(QString(), Qt::FindDirectChildrenOnly).size(),
                     2);
        }
        // Radio buttons are exclusive within their page only.
        ui->radioButton_2->click();
        // Checking radioButton_4 unchecks radioButton_2, which is on the same page.
        ui->radioButton_4->click();
        ui->radioButton_5->click();
        // radioButton_5 is on the second page, so it leaves radioButton_4 checked.
        QVERIFY(!ui->radioButton_2->isChecked() && ui->radioButton_4->isChecked() && ui->radioButton_5->isChecked());

        // Opens on the device-output page with no page button checked.
        QCOMPARE(ui->stackedWidget->currentIndex(), 2);
        QVERIFY(!form->pageGroup()->checkedButton());
        QVERIFY(ui->btn_usermode->isCheckable());
        // btn_singalmode starts out not checkable, while btn_usermode already is.
        QVERIFY(!ui->btn_singalmode->isCheckable());
        SaveArtifact(form, "frm_jihua_add");

        // A page button becomes checkable with its first click.
        ClickAndFinish(ui->btn_singalmode);
        QCOMPARE(ui->stackedWidget->currentIndex(), 1);
        QVERIFY(ui->btn_singalmode->isCheckable() && !ui->btn_singalmode->isChecked());
        // The second click checks it.
        ClickAndFinish(ui->btn_singalmode);
        QVERIFY(ui->btn_singalmode->isChecked());
        ClickAndFinish(ui->btn_usermode);
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
        // The group is exclusive: checking btn_usermode unchecks btn_singalmode.
        QVERIFY(ui->btn_usermode->isChecked() && !ui->btn_singalmode->isChecked());
        SaveArtifact(form, "frm_jihua_add_usermode");
        ClickAndFinish(ui->btn_listtimer);
        // btn_listtimer shows page 3.
        QCOMPARE(ui->stackedWidget->currentIndex(), 3);
        SaveArtifact(form, "frm_jihua_add_list");

        // Apply and cancel have no action: the form stays.
        ClickAndFinish(ui->pushButton_2);
        ClickAndFinish(ui->pushButton_3);
        // Neither button closed the form.
        QVERIFY(form->isVisible());
        CheckDeletedOnClose(form);
    }

    void entryForm()
    {
        auto *form = new Frm_dingshi_add(nullptr);
        form->show();
        CheckWindow(form, "添加任务内容", {540, 160});
        CheckPlaced(form, {{"frame", {10, 10, 520, 100}, nullptr},
                           {"label", {20, 20, 78, 17}, "定时切换内容"},
                           {"comboBox", {20, 47, 140, 28}, nullptr},
                           {"label_2", {190, 23, 39, 17}, "信号源"},
                           {"comboBox_2", {190, 47, 140, 28}, nullptr},
                           {"label_3", {360, 23, 52, 17}, "时间间隔"},
                           {"comboBox_3", {360, 47, 140, 28}, nullptr},
                           {"pushButton_2", {320, 120, 100, 30}, "应用"},
                           {"pushButton_3", {430, 120, 100, 30}, "取消"}});
        // All three combo boxes start empty.
        for (QComboBox *box : form->findChildren<QComboBox *>())
            QCOMPARE(box->count(), 0);
        SaveArtifact(form, "frm_dingshi_add");
        ClickAndFinish(form->form()->pushButton_2);
        ClickAndFinish(form->form()->pushButton_3);
        // 应用 and 取消 leave the form open.
        QVERIFY(form->isVisible());
        // Only close() deletes it.
        CheckDeletedOnClose(form);
    }
};

// Generates main(), which creates the application object and runs every private slot as a test.
QTEST_MAIN(AdvancedFormsTest)
#include "advancedforms_test.moc"
