// The main window's advanced menu against the processor emulator over TCP:
// the entries a model's capabilities and sources give, the LCD language
// submenu, the toggles, the synchronous actions with their texts, the
// factory resets behind their question and the windows the menu opens. The
// menu runs as a popup, so the tests trigger its actions directly.
#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "ui/connection/Dig_tip_notnull.h"
#include "ui/connection/Frm_firmware.h"
#include "ui/connection/KYRVersion.h"
#include "ui/connection/startingLogo.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/settings/Frm_colortest.h"
#include "ui/settings/Frm_jihuadingshi.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"
#include "emulator/Wire.h"
#include "emulator/ZFamily.h"
#include "support/TestSupport.h"

#include "ui_Dig_tip_notnull.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr uint16_t kFullType = 32101;    // ADV-FULL: every feature, LCD 中文/英文, two VGA inputs
constexpr uint16_t kPlainType = 32102;   // ADV-PLAIN: no feature, no LCD, no VGA input

constexpr uint8_t kWriteRegisters = 0x60;
constexpr uint8_t kControlBits = 0xA0;
constexpr uint32_t kBrightnessRegister = 0x880;

// The entries of a menu as the operator reads them; "-" for a separator.
QStringList Entries(const QMenu *menu)
{
    QStringList out;
    if (!menu)
        return out;
    for (const QAction *action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

QAction *Entry(const QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// An entry anywhere below the menu, by its path of texts.
QAction *EntryAt(const QMenu *menu, const QStringList &path)
{
    QAction *action = nullptr;
    for (const QString &text : path) {
        action = Entry(menu, text);
        if (!action)
            return nullptr;
        menu = action->menu();
    }
    return action;
}

QMenu *SubmenuAt(const QMenu *menu, const QStringList &path)
{
    QAction *action = EntryAt(menu, path);
    return action ? action->menu() : nullptr;
}

uint16_t Word(emu::Device &device, uint32_t address)
{
    const std::vector<uint8_t> bytes = device.readRegisters(address, 2);
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

// From now on the processor refuses register writes at address with a bad
// status and keeps what it had.
void RefuseWritesAt(emu::Device &device, uint32_t address)
{
    const emu::Handler previous = device.handler(kWriteRegisters);
    device.setHandler(kWriteRegisters, [=](emu::Device &d, const emu::Request &r) {
        if (r.payload.size() >= 8 && emu::wire::le32(r.payload.data()) == address)
            return emu::Reply::failed(1);
        return previous(d, r);
    });
}

bool HasAction(emu::Device &device, emu::ZAction wanted)
{
    for (emu::ZAction action : emu::zActions(device))
        if (action == wanted)
            return true;
    return false;
}

} // namespace

class AdvancedMenuTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    int m_tcp = -1;
    std::unique_ptr<JxZController> m_controller;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    // No box ever waits for an operator.
    std::unique_ptr<RecordingInformation> m_boxes;

    emu::Device &dev() { return m_emu->device(); }

    // A processor of the model, connected over TCP to the emulator.
    JxZController &processor(uint16_t type)
    {
        dev().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(type));
        m_controller = ConnectedZController(*m_emu, m_tcp, type);
        return *m_controller;
    }

    // The main window showing the controller (none: not connected yet), its
    // advanced menu built for it.
    MainWindow &window(JxKYRController *controller)
    {
        MainWindowOptions options;
        options.appDir = m_dir->path();
        options.connectAtStart = false;
        m_window = std::make_unique<MainWindow>(nullptr, options);
        m_window->showController(controller);
        m_window->initAdvancedMenu();
        // The window started on its own default project, not connected: the
        // status line said so and the advanced button is disabled. The menu
        // tests start from a quiet status line, and a connected controller
        // has the button enabled.
        m_window->form()->label_tishi->clear();
        m_window->advancedButton()->setEnabled(controller && controller->Connected);
        return *m_window;
    }

    QMenu *menu() { return m_window->advancedMenu(); }
    QString status() { return m_window->form()->label_tishi->text(); }

    void trigger(const QStringList &path)
    {
        QAction *action = EntryAt(menu(), path);
        QVERIFY2(action, qPrintable(path.join(" > ")));
        action->trigger();
        QVERIFY(FinishWorkers());
    }

private slots:
    void initTestCase()
    {
        SetSleepScalePercent(0);
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("advanced")));
    }

    void init()
    {
        m_boxes = std::make_unique<RecordingInformation>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
    }

    void cleanup()
    {
        m_window.reset();
        CloseTopLevelWindows();
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
        m_controller.reset();
        m_emu.reset();
        m_dir.reset();
        m_boxes.reset();
    }

    // ---- what the menu holds ---------------------------------------------------------

    // Before a processor is known the menu starts with the test patterns and
    // has no capability entries, no key lock and no language submenu.
    void menuWithoutProcessor()
    {
        window(nullptr);
        QCOMPARE(Entries(menu()), QStringList({"测试图", "-", "设备固件升级", "工厂设置", "更多", "关于"}));
        QCOMPARE(menu()->minimumWidth(), 150);
        QCOMPARE(menu()->maximumWidth(), 150);
        QMenu *factory = SubmenuAt(menu(), {"工厂设置"});
        QCOMPARE(Entries(factory), QStringList({"语言", "复位EDID参数", "工厂复位"}));
        QCOMPARE(factory->maximumWidth(), 150);
        QVERIFY(!EntryAt(menu(), {"工厂设置", "语言"})->menu());
        QMenu *more = SubmenuAt(menu(), {"更多"});
        QCOMPARE(Entries(more), QStringList({"切换特效 ", "开机logo ", "WIFI ", "校时 ", "-", "演示模式", "定时任务"}));
        QCOMPARE(more->maximumWidth(), 130);
        QMenu *effect = SubmenuAt(menu(), {"更多", "切换特效 "});
        QCOMPARE(Entries(effect), QStringList({"无缝切换", "淡入淡出"}));
        QCOMPARE(effect->maximumWidth(), 100);

        // Nothing to act on: the entries say nothing and send nothing.
        trigger({"更多", "WIFI "});
        trigger({"更多", "校时 "});
        QCOMPARE(status(), QString());
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The model's switches add their entries; its VGA inputs add exactly
    // one pair of VGA entries, however many there are.
    void menuOfAModel_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("vgaSources");
        QTest::addColumn<QStringList>("top");
        QTest::addColumn<QStringList>("factory");
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("every feature, two VGA inputs")
            << int(kFullType) << 2
            << QStringList({"点对点输出", "投屏设备切换", "USB设置", "-", "测试图", "-", "设备固件升级", "工厂设置",
                            "更多", "关于"})
            << QStringList({"语言", "VGA ADC校正", "VGA DDC烧写", "复位EDID参数", "工厂复位"})
            << QStringList({"● 中文", "   英文"});
        QTest::newRow("no feature, no VGA input")
            << int(kPlainType) << 0
            << QStringList({"-", "测试图", "-", "设备固件升级", "工厂设置", "更多", "关于"})
            << QStringList({"语言", "复位EDID参数", "工厂复位"}) << QStringList({"无"});
    }
    void menuOfAModel()
    {
        QFETCH(int, type);
        QFETCH(int, vgaSources);
        JxZController &c = processor(uint16_t(type));
        int vga = 0;
        for (const auto &source : c.CurrentMode->m_vecSource)
            vga += source->Source_Type == 4;
        QCOMPARE(vga, vgaSources);

        window(&c);
        QTEST(Entries(menu()), "top");
        QTEST(Entries(SubmenuAt(menu(), {"工厂设置"})), "factory");
        QMenu *languages = SubmenuAt(menu(), {"工厂设置", "语言"});
        QTEST(Entries(languages), "languages");
        QCOMPARE(languages->maximumWidth(), 100);
        QCOMPARE(Entries(SubmenuAt(menu(), {"更多"})),
                 QStringList({"切换特效 ", "开机logo ", "按钮锁  关闭 ", "WIFI ", "校时 ", "-", "演示模式", "定时任务"}));

        if (type == kPlainType) {
            // "无" is no language to choose.
            trigger({"工厂设置", "语言", "无"});
            QCOMPARE(dev().requestCount(), size_t(0));
            QCOMPARE(status(), QString());
        }
    }

    // The advanced button pops the menu up below itself.
    void advancedButton()
    {
        JxZController &c = processor(kFullType);
        MainWindow &w = window(&c);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QImageButton *button = w.advancedButton();
        button->click();
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(menu()->isVisible());
        const QPoint below = button->mapToGlobal(QPoint(0, button->y() + button->height()));
        QCOMPARE(menu()->pos(), below);
        SaveArtifact(menu(), "advanced_menu");
        QMenu *factory = SubmenuAt(menu(), {"工厂设置"});
        factory->popup(menu()->pos() + QPoint(150, 0));
        SaveArtifact(factory, "advanced_menu_factory");
        factory->close();
        QMenu *more = SubmenuAt(menu(), {"更多"});
        more->popup(menu()->pos() + QPoint(150, 0));
        SaveArtifact(more, "advanced_menu_more");
        more->close();
        menu()->close();
    }

    // ---- LCD language -------------------------------------------------------------------

    // The dot marks the processor's language and moves with a choice the
    // processor takes; a refused choice leaves it where it was.
    void languageMarker()
    {
        JxZController &c = processor(kFullType);
        c.LCDLanguage = 1;
        window(&c);
        QMenu *languages = SubmenuAt(menu(), {"工厂设置", "语言"});
        QCOMPARE(Entries(languages), QStringList({"   中文", "● 英文"}));

        languages->actions().at(0)->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(status(), QString("视频处理器LCD的语言成功! "));
        QCOMPARE(c.LCDLanguage, uint16_t(0));
        QVERIFY(dev().hasRegister(0x300));
        QCOMPARE(Word(dev(), 0x300), uint16_t(0));
        QCOMPARE(Entries(SubmenuAt(menu(), {"工厂设置", "语言"})), QStringList({"● 中文", "   英文"}));

        RefuseWritesAt(dev(), 0x300);
        EntryAt(menu(), {"工厂设置", "语言", "   英文"})->trigger();
        QVERIFY(FinishWorkers());
        QCOMPARE(status(), QString("视频处理器LCD的语言失败! "));
        QCOMPARE(c.LCDLanguage, uint16_t(0));
        QCOMPARE(Word(dev(), 0x300), uint16_t(0));
        QCOMPARE(Entries(SubmenuAt(menu(), {"工厂设置", "语言"})), QStringList({"● 中文", "   英文"}));

    }

    // ---- toggles --------------------------------------------------------------------------

    // Each toggle writes its word and the rebuilt entry follows; twice is
    // back where it began. A toggle the processor refuses keeps the record
    // and the entry as they were and says that it failed.
    void toggles_data()
    {
        QTest::addColumn<QString>("entry");      // as the menu shows it at first
        QTest::addColumn<QString>("toggled");    // after one accepted toggle
        QTest::addColumn<int>("address");
        QTest::addColumn<QStringList>("texts");  // on, off, refused on
        QTest::newRow("key lock") << "按钮锁  关闭 " << "按钮锁  开启 " << 0x304
                                  << QStringList({"修改视频处理器按键锁锁定成功！! ", "修改视频处理器按键锁解锁成功！! ",
                                                  "修改视频处理器按键锁锁定失败！! "});
        QTest::newRow("WiFi hiding") << "WIFI " << "WIFI " << 0x306
                                     << QStringList({"修改视频处理器WIFI屏蔽成功! ", "修改视频处理器wifi开启成功! ",
                                                     "修改视频处理器WIFI屏蔽失败! "});
    }
    void toggles()
    {
        QFETCH(QString, entry);
        QFETCH(QString, toggled);
        QFETCH(int, address);
        QFETCH(QStringList, texts);
        JxZController &c = processor(kFullType);
        bool &flag = address == 0x304 ? c.Keyboard_Lock : c.WIFI_Hide;
        window(&c);

        trigger({"更多", entry});
        QCOMPARE(status(), texts[0]);
        QVERIFY(flag);
        QCOMPARE(Word(dev(), uint32_t(address)), uint16_t(1));
        QVERIFY(EntryAt(menu(), {"更多", toggled}));

        trigger({"更多", toggled});
        QCOMPARE(status(), texts[1]);
        QVERIFY(!flag);
        QCOMPARE(Word(dev(), uint32_t(address)), uint16_t(0));

        RefuseWritesAt(dev(), uint32_t(address));
        trigger({"更多", entry});
        QCOMPARE(status(), texts[2]);
        QVERIFY(!flag);
        QCOMPARE(Word(dev(), uint32_t(address)), uint16_t(0));
        QVERIFY(EntryAt(menu(), {"更多", entry}));
        QCOMPARE(Entries(SubmenuAt(menu(), {"更多"})).at(2), QString("按钮锁  关闭 "));
    }

    // ---- synchronous actions ------------------------------------------------------------

    void actions_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("action");   // emu::ZAction; -1: the clock
        QTest::addColumn<int>("command");  // the request the processor refuses
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        // The action reads the parameters back: the window shows them.
        QTest::addColumn<bool>("rereads");
        QTest::newRow("clock") << QStringList({"更多", "校时 "}) << -1 << 0x87 << "视频处理器校时成功! "
                               << "视频处理器校时失败! " << false;
        QTest::newRow("cast device") << QStringList({"投屏设备切换"}) << int(emu::ZAction::SwitchCastDevice)
                                     << int(kControlBits) << "视频处理器切换投屏设备成功! "
                                     << "视频处理器切换投屏设备失败! " << true;
        QTest::newRow("VGA ADC") << QStringList({"工厂设置", "VGA ADC校正"}) << int(emu::ZAction::CalibrateVgaAdc)
                                 << int(kControlBits) << "视频处理器VGA ADC校正成功! " << "视频处理器VGA ADC校正失败! " << false;
        QTest::newRow("VGA DDC") << QStringList({"工厂设置", "VGA DDC烧写"}) << int(emu::ZAction::WriteVgaDdc)
                                 << int(kControlBits) << "视频处理器VGA DDC烧写成功! " << "视频处理器VGA DDC烧写失败! " << false;
        QTest::newRow("EDID reset") << QStringList({"工厂设置", "复位EDID参数"}) << int(emu::ZAction::ResetEdid)
                                    << int(kControlBits) << "视频处理器复位EDID参数成功! "
                                    << "视频处理器复位EDID参数失败! " << false;
    }
    void actions()
    {
        QFETCH(QStringList, path);
        QFETCH(int, action);
        QFETCH(QString, failure);
        QFETCH(bool, rereads);
        JxZController &c = processor(kFullType);
        window(&c);
        RecordingConfirmation confirmations(true);

        dev().writeRegisters(kBrightnessRegister, testsupport::hex("2C 00"));
        trigger(path);
        QTEST(status(), "success");
        if (rereads)
            QCOMPARE(m_window->brightnessButton()->textLabel()->text(), QString("亮度: 44"));
        if (action < 0)
            QCOMPARE(emu::clockSets(dev()).size(), size_t(1));
        else
            QVERIFY(HasAction(dev(), emu::ZAction(action)));

        QFETCH(int, command);
        dev().addFault(emu::Fault::status(2).forCommand(uint8_t(command)));
        trigger(path);
        QCOMPARE(status(), failure);
    }

    // A family that cannot switch the cast device says so.
    void castDeviceNotSupported()
    {
        JxKYRController c(kFullType, 0, KYR_PROTOCOL_Z, true);
        c.Connected = true;
        window(&c);
        trigger({"投屏设备切换"});
        QCOMPARE(status(), QString("通讯协议不支持该功能! "));
    }

    // ---- factory resets -----------------------------------------------------------------

    // The DSP factory reset asks through the destructive-action prompt with
    // its own warning; cancelling sends nothing and says nothing, confirming
    // resets the processor, and the window shows what it reads back then.
    void factoryResetAsksFirst()
    {
        window(&processor(kFullType));
        trigger({"工厂设置", "工厂复位"});
        QPointer<Dig_tip_notnull> prompt = OpenTopLevel<Dig_tip_notnull>();
        QVERIFY(prompt);
        QCOMPARE(prompt->windowTitle(), QString("工厂复位"));
        QCOMPARE(prompt->form()->label_2->text(), QString("启用工厂复位后，视频处理器种所有的数据\n将被恢复出厂设置，是否继续？？"));
        QVERIFY(prompt->parentWidget() == nullptr);
        QCOMPARE(prompt->windowModality(), Qt::ApplicationModal);
        SaveArtifact(prompt, QStringLiteral("advancedmenu_factory_reset_prompt"));
        prompt->form()->pushButton_cancel->click();
        QVERIFY(FinishWorkers());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!prompt);
        QCOMPARE(dev().requestCount(), size_t(0));
        QCOMPARE(status(), QString());

        // The brightness the processor has after its reset.
        dev().writeRegisters(kBrightnessRegister, testsupport::hex("2C 00"));
        trigger({"工厂设置", "工厂复位"});
        prompt = OpenTopLevel<Dig_tip_notnull>();
        QVERIFY(prompt);
        prompt->form()->pushButton_save->click();
        QVERIFY(FinishWorkers());
        QCOMPARE(status(), QString("视频处理器DSP参数工厂复位成功！! "));
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), QString("亮度: 44"));
        QCOMPARE(emu::zActions(dev()).front(), emu::ZAction::FactoryReset);
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // The EDID reset asks a question first; a cancelled one sends nothing.
    void edidResetAsksFirst()
    {
        window(&processor(kFullType));
        {
            RecordingConfirmation cancelled(false);
            trigger({"工厂设置", "复位EDID参数"});
            QCOMPARE(cancelled.asked.size(), 1);
            QCOMPARE(cancelled.asked[0].title, QString("复位EDID参数"));
            QVERIFY(cancelled.asked[0].parent == nullptr);
            QVERIFY(cancelled.asked[0].text.contains("恢复出厂设置"));
        }
        QCOMPARE(dev().requestCount(), size_t(0));
        QCOMPARE(status(), QString());
        QVERIFY(m_boxes->shown.isEmpty());

        RecordingConfirmation confirmed(true);
        trigger({"工厂设置", "复位EDID参数"});
        QCOMPARE(status(), QString("视频处理器复位EDID参数成功! "));
        QCOMPARE(emu::zActions(dev()).front(), emu::ZAction::ResetEdid);
        QVERIFY(m_boxes->shown.isEmpty());
    }

    // A factory reset the processor refuses is told in the status line and in
    // a box on the main window.
    void factoryResetRefused()
    {
        JxZController &c = processor(kFullType);
        MainWindow &w = window(&c);
        dev().addFault(emu::Fault::status(3).forCommand(kControlBits));
        trigger({"工厂设置", "工厂复位"});
        Dig_tip_notnull *prompt = OpenTopLevel<Dig_tip_notnull>();
        QVERIFY(prompt);
        prompt->form()->pushButton_save->click();
        QVERIFY(FinishWorkers());
        QCOMPARE(status(), QString("视频处理器DSP参数工厂复位失败！! "));
        QCOMPARE(m_boxes->texts(), QStringList({"视频处理器DSP参数工厂复位失败！"}));
        QCOMPARE(m_boxes->shown[0].title, QString("提示"));
        QVERIFY(m_boxes->shown[0].parent == &w);
    }

    // ---- windows ---------------------------------------------------------------------------

    void openers_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("test patterns") << QStringList({"测试图"}) << "测试图";
        QTest::newRow("firmware") << QStringList({"设备固件升级"}) << "固件升级";
        QTest::newRow("boot logo") << QStringList({"更多", "开机logo "}) << "开机Logo";
        QTest::newRow("version") << QStringList({"关于"}) << "Version";
        QTest::newRow("schedule") << QStringList({"更多", "定时任务"}) << "计划任务&定时切换";
    }
    void openers()
    {
        QFETCH(QStringList, path);
        JxZController &c = processor(kFullType);
        window(&c);
        const QWidgetList before = QApplication::topLevelWidgets();
        trigger(path);
        QWidget *opened = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible() && !qobject_cast<QMenu *>(top))
                opened = top;
        QVERIFY(opened);
        QTEST(opened->windowTitle(), "title");
        QVERIFY(opened->parentWidget() == nullptr);
        QVERIFY(opened->testAttribute(Qt::WA_DeleteOnClose));
        QPointer<QWidget> guard = opened;
        opened->close();
        QVERIFY(FinishWorkers());   // a window may send something on its way out
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    // The test patterns act on the window's processor.
    void testPatternsOfTheProcessor()
    {
        JxZController &c = processor(kFullType);
        window(&c);
        trigger({"测试图"});
        Frm_colortest *patterns = OpenTopLevel<Frm_colortest>();
        QVERIFY(patterns);
        patterns->patternGroup()->button(2)->click();
        QVERIFY(FinishWorkers());
        QCOMPARE(Word(dev(), 0x360), uint16_t(3));
        QCOMPARE(c.TestPattern, uint16_t(3));
        patterns->close();
        QVERIFY(FinishWorkers());
        QCOMPARE(Word(dev(), 0x360), uint16_t(0));
    }
};

QTEST_MAIN(AdvancedMenuTest)
#include "advancedmenu_test.moc"
