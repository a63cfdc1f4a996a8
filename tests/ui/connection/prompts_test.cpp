// The two prompts, the device-list popup and the demo-mode form: forms as
// built, one signal per answer, none for a close by the frame.
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/connection/Dig_tip_notnull.h"
#include "ui/connection/Frm_demomode.h"
#include "ui/connection/dig_deviceslist.h"
#include "ui/support/Artifacts.h"

#include "ui_Dig_tip_addpara.h"
#include "ui_Dig_tip_notnull.h"
#include "ui_Frm_demomode.h"
#include "ui_dig_deviceslist.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Each QCOMPARE or QVERIFY that fails here returns from this helper only, so the caller goes on
// but the test is already marked failed. Equal size, minimum and maximum mean the frame cannot be
// resized. The flags must carry the close button and none of minimize, maximize or context help.
void checkPromptFrame(QWidget *w, const QSize &size, bool deleteOnClose)
{
    QCOMPARE(w->size(), size);
    QCOMPARE(w->minimumSize(), size);
    QCOMPARE(w->maximumSize(), size);
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    QCOMPARE(w->testAttribute(Qt::WA_DeleteOnClose), deleteOnClose);
    QVERIFY(w->isWindow());
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
}

} // namespace

// QtTest runs the private slots in the order they are declared, and it feeds answers from the rows
// of answers_data.
class PromptsTest : public QObject
{
    Q_OBJECT

private slots:
    void addparaForm();
    void notnullForm();
    void answers_data();
    void answers();
    void closeByFrameEmitsNothing();
    void devicesListAndDemoForm();
};

void PromptsTest::addparaForm()
{
    // The prompt is built on the heap because it deletes itself on close. Here it is deleted
    // directly and never closed, so that attribute never fires.
    auto *prompt = new Dig_tip_addpara;
    prompt->show();
    // Waiting for exposure lets the geometries settle and lets SaveArtifact grab a painted window.
    QVERIFY(QTest::qWaitForWindowExposed(prompt));
    Ui::Dig_tip_addpara *ui = prompt->form();
    checkPromptFrame(prompt, QSize(300, 170), true);
    QCOMPARE(prompt->windowTitle(), QStringLiteral("提示"));
    QCOMPARE(prompt->styleSheet(), QStringLiteral("font: 13px \"微软雅黑\";"));
    QCOMPARE(ui->frame->geometry(), QRect(0, 0, 300, 170));
    QCOMPARE(ui->label_3->geometry(), QRect(130, 30, 32, 32));
    QCOMPARE(ui->label_3->styleSheet(), QStringLiteral("image: url(:/Qss/KYR ICO/warn.png);"));
    QCOMPARE(ui->label->geometry(), QRect(134, 20, 32, 32));
    // label is checked through its pixmap's size, while label_3 shows its icon through a style
    // sheet.
    QCOMPARE(ui->label->pixmap(Qt::ReturnByValue).size(), QSize(32, 32));
    QCOMPARE(ui->label_2->geometry(), QRect(20, 62, 260, 34));
    QCOMPARE(ui->label_2->text(), QStringLiteral("是否加载此配置？"));
    QCOMPARE(ui->label_2->alignment(), Qt::AlignCenter);
    QVERIFY(ui->label_2->wordWrap());
    QCOMPARE(ui->pushButton_confire->geometry(), QRect(40, 125, 100, 30));
    QCOMPARE(ui->pushButton_confire->text(), QStringLiteral("确定"));
    QCOMPARE(ui->pushButton_2->geometry(), QRect(160, 125, 100, 30));
    QCOMPARE(ui->pushButton_2->text(), QStringLiteral("取消"));
    SaveArtifact(prompt, QStringLiteral("prompt_addpara"));
    delete prompt;
}

void PromptsTest::notnullForm()
{
    auto *prompt = new Dig_tip_notnull;
    prompt->show();
    QVERIFY(QTest::qWaitForWindowExposed(prompt));
    Ui::Dig_tip_notnull *ui = prompt->form();
    checkPromptFrame(prompt, QSize(318, 218), true);
    QCOMPARE(prompt->windowTitle(), QStringLiteral("保存用户模式非空"));
    QCOMPARE(prompt->styleSheet(), QStringLiteral("font: 13px \"微软雅黑\";\nbackground-color: rgb(255, 255, 255);"));
    QCOMPARE(ui->label_3->geometry(), QRect(140, 20, 40, 40));
    QCOMPARE(ui->label_2->geometry(), QRect(30, 80, 260, 34));
    QCOMPARE(ui->pushButton_save->geometry(), QRect(40, 160, 100, 30));
    QCOMPARE(ui->pushButton_cancel->geometry(), QRect(160, 160, 100, 30));
    // The default question is the factory-reset warning; the last setTipText wins.
    QCOMPARE(ui->label_2->text(),
             QStringLiteral("启用工厂复位后，视频处理器种所有的数据\n将被恢复出厂设置，是否继续？？"));
    SaveArtifact(prompt, QStringLiteral("prompt_notnull_factory"));
    // The default text is checked before either call, so it must differ from both texts that
    // setTipText gives.
    prompt->setTipText(true);
    QCOMPARE(ui->label_2->text(), QStringLiteral("确定清空所有用户模式？"));
    prompt->setTipText(false);
    QCOMPARE(ui->label_2->text(), QStringLiteral("当前用户模式非空，保存将会覆盖此用户模式\n数据，是否继续？"));
    SaveArtifact(prompt, QStringLiteral("prompt_notnull_overwrite"));
    delete prompt;
}

// There are four rows: addpara chooses the prompt class (true is Dig_tip_addpara, false is
// Dig_tip_notnull), and confirm chooses which of its two buttons is clicked.
void PromptsTest::answers_data()
{
    QTest::addColumn<bool>("addpara");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("addpara 确定") << true << true;
    QTest::newRow("addpara 取消") << true << false;
    QTest::newRow("notnull 确定") << false << true;
    QTest::newRow("notnull 取消") << false << false;
}

// One answer emits exactly its signal, then the prompt is gone.
void PromptsTest::answers()
{
    QFETCH(bool, addpara);
    QFETCH(bool, confirm);
    // The prompt is held as its QDialog base so that the code after the branch serves either
    // class.
    QDialog *prompt = nullptr;
    QPushButton *button = nullptr;
    // The spies are built inside each branch with that class's own signals, so they live behind
    // unique_ptr. They outlive the prompt, so their counts can still be read after it is deleted.
    std::unique_ptr<QSignalSpy> yes, no;
    if (addpara) {
        auto *p = new Dig_tip_addpara;
        yes = std::make_unique<QSignalSpy>(p, &Dig_tip_addpara::comfireparaSignal);
        no = std::make_unique<QSignalSpy>(p, &Dig_tip_addpara::cancelparaSignal);
        button = confirm ? p->form()->pushButton_confire : p->form()->pushButton_2;
        prompt = p;
    } else {
        auto *p = new Dig_tip_notnull;
        yes = std::make_unique<QSignalSpy>(p, &Dig_tip_notnull::comfire);
        no = std::make_unique<QSignalSpy>(p, &Dig_tip_notnull::cancel);
        button = confirm ? p->form()->pushButton_save : p->form()->pushButton_cancel;
        prompt = p;
    }
    // The QPointer turns null once the prompt is destroyed. Deletion on close comes later through
    // the event loop, which is why the check below polls.
    QPointer<QDialog> alive(prompt);
    prompt->show();
    QVERIFY(QTest::qWaitForWindowExposed(prompt));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(alive.isNull());
    // For the row "notnull 取消" confirm is false, so the test expects 0 confirm signals and 1
    // cancel signal.
    QCOMPARE(yes->count(), confirm ? 1 : 0);
    QCOMPARE(no->count(), confirm ? 0 : 1);
}

// close() stands in for the frame's close button: each prompt must still delete itself, but no
// answer signal may fire.
void PromptsTest::closeByFrameEmitsNothing()
{
    auto *a = new Dig_tip_addpara;
    auto *n = new Dig_tip_notnull;
    QSignalSpy aYes(a, &Dig_tip_addpara::comfireparaSignal), aNo(a, &Dig_tip_addpara::cancelparaSignal);
    QSignalSpy nYes(n, &Dig_tip_notnull::comfire), nNo(n, &Dig_tip_notnull::cancel);
    QPointer<QDialog> aAlive(a), nAlive(n);
    a->show();
    a->close();
    n->show();
    n->close();
    // One polled check waits until both prompts are gone.
    QTRY_VERIFY(aAlive.isNull() && nAlive.isNull());
    // A sum of zero means none of the four spies recorded anything.
    QCOMPARE(aYes.count() + aNo.count() + nYes.count() + nNo.count(), 0);
}

void PromptsTest::devicesListAndDemoForm()
{
    // The list is built on the stack, since delete-on-close is off for it; it is destroyed at the
    // end of this function.
    dig_deviceslist list;
    QCOMPARE(list.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(list.size(), QSize(270, 190));
    // The exact equality excludes any other window flag, so the popup has no title bar.
    QCOMPARE(list.windowFlags(), Qt::Popup | Qt::FramelessWindowHint);
    QVERIFY(!list.testAttribute(Qt::WA_DeleteOnClose));
    QScrollArea *area = list.form()->scrollArea;
    QVERIFY(area->widgetResizable());
    QCOMPARE(area->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(area->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QVERIFY(area->widget() == list.form()->scrollAreaWidgetContents);
    QVERIFY(area->widget()->children().isEmpty());   // it opens empty
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The scroll area's geometry is read only after show, once the layout has placed it over the
    // whole popup.
    QCOMPARE(area->geometry(), QRect(0, 0, 270, 190));
    SaveArtifact(&list, QStringLiteral("devices_list"));
    list.close();
    // close() only hides the list; the object stays valid until scope end.
    QVERIFY(list.isHidden());

    auto *demo = new Frm_demomode;
    QPointer<Frm_demomode> alive(demo);
    // The frame is checked before show, so size, modality and flags must already be set by the
    // constructor.
    checkPromptFrame(demo, QSize(260, 320), true);
    QCOMPARE(demo->windowTitle(), QStringLiteral("演示模式"));
    Ui::Frm_demomode *ui = demo->form();
    QCOMPARE(ui->frame->geometry(), QRect(10, 10, 240, 260));
    QCOMPARE(ui->label->pos(), QPoint(10, 10));
    QCOMPARE(ui->label->text(), QStringLiteral("选择设备"));
    QCOMPARE(ui->lineEdit->geometry(), QRect(10, 32, 220, 24));
    QCOMPARE(ui->listView->geometry(), QRect(10, 66, 220, 180));
    QCOMPARE(ui->pushButton->geometry(), QRect(10, 280, 100, 30));
    QCOMPARE(ui->pushButton->text(), QStringLiteral("进入演示模式"));
    QCOMPARE(ui->pushButton_2->geometry(), QRect(130, 280, 100, 30));
    QCOMPARE(ui->pushButton_2->text(), QStringLiteral("取消"));
    demo->show();
    QVERIFY(QTest::qWaitForWindowExposed(demo));
    SaveArtifact(demo, QStringLiteral("demo_mode_form"));
    // 进入演示模式 does nothing: the form stays; 取消 closes it, and made
    // for one showing it goes.
    QTest::mouseClick(ui->pushButton, Qt::LeftButton);
    QVERIFY(demo->isVisible());
    QTest::mouseClick(ui->pushButton_2, Qt::LeftButton);
    // The form is hidden at once by the click, but its deletion waits for the event loop, hence
    // the polled check next.
    QVERIFY(!demo->isVisible());
    QTRY_VERIFY(alive.isNull());
}

// QTEST_MAIN creates the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(PromptsTest)
#include "prompts_test.moc"
