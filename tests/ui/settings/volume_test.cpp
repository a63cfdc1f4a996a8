// The volume and brightness popups through the real windows offscreen, with
// an emulated processor behind them: what the processor receives (its
// register log), what the records hold, what the popups show and report.
//
// The processor's audio output is window 1 (open, sound off at 45); window 0
// is open with sound on at 30, window 2 is closed.

#include "ui/program/AppStartup.h"
#include "ui/settings/CommitDelay.h"
#include "ui/settings/Dig_volume.h"
#include "ui/settings/volumeMenu.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/PictureBench.h"

#include "ui_Dig_volume.h"
#include "ui_volumeMenu.h"

#include "Protocol/Common/Sleep.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace picturetest;

namespace {

using uitest::T;

} // namespace

class VolumeTest : public QObject
{
    Q_OBJECT

    uitest::EmulatedProcessor m_processor;
    std::unique_ptr<JxKYRController> m_controller;
    QPointer<Dig_volume> m_popup;
    std::unique_ptr<volumeMenu> m_menu;

    JxKYRModeParas &mode() { return *m_controller->CurrentMode; }
    QStringList changes() { return Changes(m_processor.dev()); }
    QStringList writes() { return Writes(m_processor.dev()); }

    void connectController() { m_controller = ConnectAs(m_processor, kFull); }

    Dig_volume &popup(bool audio)
    {
        m_popup = new Dig_volume(m_controller.get());
        m_popup->setMode(audio);
        m_popup->show();
        return *m_popup;
    }

    volumeMenu &menu()
    {
        m_menu = std::make_unique<volumeMenu>(m_controller.get());
        m_menu->show();
        return *m_menu;
    }

    // Sends run on workers: until every one has been answered and reported.
    static bool Answered() { return FinishWorkers(); }

    static QStringList Rows(const volumeMenu &m)
    {
        QStringList rows;
        for (int i = 0; i < m.form()->listWidget->count(); ++i)
            rows << m.form()->listWidget->item(i)->text();
        return rows;
    }

    static void ClickRow(volumeMenu &m, int row)
    {
        QListWidget *list = m.form()->listWidget;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!setUpSuite(&why))
            QSKIP(why.c_str());
    }

    void init()
    {
        QVERIFY(m_processor.start(kProcessor));
        connectController();
        QVERIFY(m_controller);
    }

    void cleanup()
    {
        QApplication::setActiveWindow(nullptr);
        if (m_popup)
            m_popup->close();
        if (m_menu)
            m_menu->close();
        // The controller outlives every send.
        QVERIFY(Answered());
        m_menu.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_popup);
        m_controller.reset();
        m_processor.stop();
    }

    void popupForm()
    {
        Dig_volume &p = popup(false);
        QCOMPARE(p.windowTitle(), T("Dialog"));
        QCOMPARE(p.size(), QSize(166, 36));
        QCOMPARE(p.windowType(), Qt::Popup);
        QVERIFY(p.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(p.testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(p.styleSheet().contains(T("微软雅黑")));
        QCOMPARE(p.form()->pushButton->size(), QSize(40, 25));
        QVERIFY(p.form()->horizontalSlider->width() >= 115);
        // Brightness: the model's maximum, the record's value in black.
        QCOMPARE(p.form()->horizontalSlider->maximum(), 80);
        QCOMPARE(p.form()->horizontalSlider->value(), 50);
        QCOMPARE(p.form()->pushButton->text(), T("50"));
        QCOMPARE(p.form()->pushButton->styleSheet(), T("color: rgb(0, 0, 0);"));
        SaveArtifact(&p, QStringLiteral("dig_volume_brightness"));
        p.close();

        // Audio: the volume maximum of the model; the output is muted.
        Dig_volume &a = popup(true);
        QCOMPARE(a.form()->horizontalSlider->maximum(), 64);
        QCOMPARE(a.form()->horizontalSlider->value(), 45);
        QCOMPARE(a.form()->pushButton->text(), T("静音"));
        QCOMPARE(a.form()->pushButton->styleSheet(), T("color: rgb(255, 0, 0);"));
        SaveArtifact(&a, QStringLiteral("dig_volume_audio_muted"));
        QVERIFY(changes().isEmpty());
    }

    // The record follows every move at once; one write of the last value
    // goes out after the delay.
    void brightnessFollowsTheLastMove()
    {
        Dig_volume &p = popup(false);
        QSignalSpy reports(&p, &Dig_volume::changeBirghtness);
        p.form()->horizontalSlider->setValue(55);
        p.form()->horizontalSlider->setValue(56);
        QCOMPARE(mode().Birghtness, uint16_t(56));
        QCOMPARE(p.form()->pushButton->text(), T("56"));
        QVERIFY(changes().isEmpty());
        QCOMPARE(Reports(reports), QList<Report>({{false, 0}, {false, 0}}));
        QTRY_VERIFY(!p.commitPending());
        QVERIFY(Answered());
        QCOMPARE(changes(), QStringList({"write 880 2 = 38 00", "apply"}));
        QCOMPARE(Reports(reports), QList<Report>({{false, 0}, {false, 0}, {true, 0}}));
    }

    // Moved away and back within the delay: the wait finds the value sent
    // already and neither sends nor reports.
    void moveAndBackSendsNothing()
    {
        Dig_volume &p = popup(false);
        QSignalSpy reports(&p, &Dig_volume::changeBirghtness);
        p.form()->horizontalSlider->setValue(60);
        p.form()->horizontalSlider->setValue(50);
        QTRY_VERIFY(!p.commitPending());
        QTest::qWait(50);
        QVERIFY(changes().isEmpty());
        QCOMPARE(Reports(reports), QList<Report>({{false, 0}, {false, 0}}));
    }

    // A processor slow to answer: moves made while the brightness is on its
    // way show at once and reach the record once it has answered, then go
    // out as one send. Closed meanwhile, the popup leaves the screen at once
    // and goes once its sends have been answered, each one reported.
    void brightnessWhileASendRuns()
    {
        Dig_volume &p = popup(false);
        QSignalSpy reports(&p, &Dig_volume::changeBirghtness);
        m_processor.dev().addFault(emu::Fault::delay(400));
        p.form()->horizontalSlider->setValue(55);
        QTRY_VERIFY(!p.commitPending());
        QVERIFY(p.sending());
        p.form()->horizontalSlider->setValue(58);
        p.form()->horizontalSlider->setValue(60);
        QCOMPARE(p.form()->pushButton->text(), T("60"));
        QCOMPARE(mode().Birghtness, uint16_t(55));
        QCOMPARE(Reports(reports), QList<Report>({{false, 0}}));
        p.close();
        QVERIFY(!p.isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_popup);
        QVERIFY(Answered());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_popup);
        QCOMPARE(writes(), QStringList({"write 880 2 = 37 00", "write 880 2 = 3C 00"}));
        QCOMPARE(mode().Birghtness, uint16_t(60));
        QCOMPARE(Reports(reports), QList<Report>({{false, 0}, {true, 0}, {false, 0}, {true, 0}}));
    }

    // A mute clicked while the volume is on its way goes out after it, from
    // the sound the records hold by then.
    void muteWhileAVolumeSendRuns()
    {
        Dig_volume &p = popup(true);
        QSignalSpy reports(&p, &Dig_volume::Audiosource);
        m_processor.dev().addFault(emu::Fault::delay(400));
        p.form()->horizontalSlider->setValue(40);
        QTRY_VERIFY(!p.commitPending());
        QVERIFY(p.sending());
        QTest::mouseClick(p.form()->pushButton, Qt::LeftButton);
        QVERIFY(mode().m_vecWindow[1]->Window_AudioStatus);
        QVERIFY(Answered());
        QCOMPARE(writes(), QStringList({"write 90e 2 = 28 80", "write 90e 2 = 28 00"}));
        QCOMPARE(p.form()->pushButton->text(), T("静音"));
        QVERIFY(!mode().m_vecWindow[1]->Window_AudioStatus);
        QCOMPARE(Reports(reports), QList<Report>({{false, 0}, {true, 0}, {true, 0}}));
    }

    void brightnessButtonDoesNothing()
    {
        Dig_volume &p = popup(false);
        QSignalSpy reports(&p, &Dig_volume::changeBirghtness);
        QSignalSpy audio(&p, &Dig_volume::Audiosource);
        QTest::mouseClick(p.form()->pushButton, Qt::LeftButton);
        QVERIFY(reports.isEmpty() && audio.isEmpty());
        QVERIFY(changes().isEmpty());
    }

    // A move unmutes: the number replaces "静音" and the commit sends the
    // audio window's word with the sound bit set.
    void audioMoveTurnsTheSoundOn()
    {
        Dig_volume &p = popup(true);
        QSignalSpy reports(&p, &Dig_volume::Audiosource);
        p.form()->horizontalSlider->setValue(40);
        const JxKYRWindow &w1 = *mode().m_vecWindow[1];
        QVERIFY(w1.Window_AudioStatus);
        QCOMPARE(w1.Window_AudioVolume, uint16_t(40));
        QCOMPARE(p.form()->pushButton->text(), T("40"));
        QCOMPARE(p.form()->pushButton->styleSheet(), T("color: rgb(0, 0, 0);"));
        QTRY_VERIFY(!p.commitPending());
        QVERIFY(Answered());
        QCOMPARE(changes(), QStringList({"write 90e 2 = 28 80", "apply"}));
        QCOMPARE(Reports(reports), QList<Report>({{false, 0}, {true, 0}}));
    }

    // A muted output moved and moved back has its sound on in the records:
    // the processor hears that too.
    void unmuteByMovingBackIsSent()
    {
        Dig_volume &p = popup(true);
        p.form()->horizontalSlider->setValue(50);
        p.form()->horizontalSlider->setValue(45);
        QTRY_VERIFY(!p.commitPending());
        QVERIFY(Answered());
        QCOMPARE(writes(), QStringList({"write 90e 2 = 2D 80"}));
    }

    // The mute button sends at once, each way.
    void muteButton()
    {
        Dig_volume &p = popup(true);
        QSignalSpy reports(&p, &Dig_volume::Audiosource);
        QTest::mouseClick(p.form()->pushButton, Qt::LeftButton);
        QVERIFY(Answered());
        QCOMPARE(writes(), QStringList({"write 90e 2 = 2D 80"}));
        QCOMPARE(p.form()->pushButton->text(), T("45"));
        QTest::mouseClick(p.form()->pushButton, Qt::LeftButton);
        QVERIFY(Answered());
        QCOMPARE(writes(), QStringList({"write 90e 2 = 2D 80", "write 90e 2 = 2D 00"}));
        QCOMPARE(p.form()->pushButton->text(), T("静音"));
        QCOMPARE(Reports(reports), QList<Report>({{true, 0}, {true, 0}}));
        QVERIFY(!mode().m_vecWindow[1]->Window_AudioStatus);
    }

    // Families without audio windows work on the mode's sound and cannot
    // send it.
    void otherFamilyAudio()
    {
        m_controller = OtherFamily(kRw);
        mode().Audio_Status = false;
        mode().Audio_Volume = 20;
        Dig_volume &p = popup(true);
        QCOMPARE(p.form()->pushButton->text(), T("静音"));
        QSignalSpy reports(&p, &Dig_volume::Audiosource);
        QTest::mouseClick(p.form()->pushButton, Qt::LeftButton);
        QVERIFY(Answered());
        QCOMPARE(Reports(reports), QList<Report>({{true, RC_NOT_SUPPORTED}}));
        QVERIFY(mode().Audio_Status);
        QCOMPARE(p.form()->pushButton->text(), T("20"));
    }

    // Losing activation closes the popup, sends what is pending first, and
    // the popup deletes itself; an activation that leaves it active keeps it.
    void lossOfActivationCommitsAndCloses()
    {
        Dig_volume &p = popup(false);
        QApplication::setActiveWindow(&p);
        QVERIFY(p.isVisible());
        p.form()->horizontalSlider->setValue(70);
        QVERIFY(p.commitPending());
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(!p.isVisible());
        QVERIFY(Answered());
        QCOMPARE(writes(), QStringList({"write 880 2 = 46 00"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_popup);
    }

    // Shown over an active window, as the main window shows them, the popups
    // stay open: showing one is no loss of activation. Offscreen nothing else
    // could close them; under a real X server (xvfb-run with
    // QT_QPA_PLATFORM=xcb) this is the check that the window system's own
    // activation changes on showing do not.
    void shownPopupsStayOpen()
    {
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        Dig_volume &p = popup(false);
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QTest::qWait(500);
        QVERIFY(m_popup && p.isVisible());
        p.close();

        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        volumeMenu &m = menu();
        m.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QTest::qWait(500);
        QVERIFY(m.isVisible());
        // The window system moving the activation back closes it.
        owner.activateWindow();
        QTRY_VERIFY(!m.isVisible());
    }

    // Escape rejects a dialog without a close event: it still sends.
    void escapeCommits()
    {
        Dig_volume &p = popup(false);
        p.form()->horizontalSlider->setValue(71);
        QTest::keyClick(&p, Qt::Key_Escape);
        QVERIFY(Answered());
        QCOMPARE(writes(), QStringList({"write 880 2 = 47 00"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_popup);
    }

    void menuForm()
    {
        volumeMenu &m = menu();
        QCOMPARE(m.windowTitle(), T("Form"));
        QVERIFY(m.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(m.isWindow());
        QVERIFY(!m.testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(m.width(), 140);
        QCOMPARE(m.form()->listWidget->width(), 100);
        QVERIFY(m.form()->horizontalSlider->isHidden());
        QVERIFY(m.form()->pushButton->isHidden());
        QCOMPARE(m.form()->horizontalSlider->maximum(), 64);
        // One row per open window; the audio window's row is current.
        QCOMPARE(Rows(m), QStringList({T("画面1"), T("画面2")}));
        QCOMPARE(m.form()->listWidget->currentItem()->text(), T("画面2"));
        QCOMPARE(m.audioWindow(), uint16_t(1));
        // Window 1 is muted.
        QCOMPARE(m.form()->pushButton_2->styleSheet(), T("image: url(:/Qss/KYR ICO/222.png);border:0px;"));
        // Sized as the main window sizes it: the list on the left, the sound
        // button beside it at the top, both inside the menu.
        m.resize(m.width(), 70);
        QTest::qWait(0);
        const QRect list = m.form()->listWidget->geometry();
        const QRect sound = m.form()->pushButton_2->geometry();
        QVERIFY(m.form()->pushButton_2->isVisible());
        QCOMPARE(list.topLeft(), QPoint(0, 0));
        QCOMPARE(list.height(), 70);
        QCOMPARE(sound.left(), list.right() + 1);
        QCOMPARE(sound.top(), 0);
        QVERIFY(sound.right() < 140 && sound.height() >= 30);
        for (int row = 0; row < 2; ++row)
            QVERIFY(m.form()->listWidget->viewport()->rect().contains(
                m.form()->listWidget->visualItemRect(m.form()->listWidget->item(row))));
        SaveArtifact(&m, QStringLiteral("volume_menu"));
        QVERIFY(changes().isEmpty());
    }

    // Choosing a row makes its window the audio output at once; choosing
    // the output's own row sends nothing.
    void chooseTheAudioWindow()
    {
        volumeMenu &m = menu();
        QSignalSpy reports(&m, &volumeMenu::Audiosource);
        ClickRow(m, 1);
        QVERIFY(changes().isEmpty());
        QVERIFY(reports.isEmpty());

        ClickRow(m, 0);
        QVERIFY(Answered());
        QCOMPARE(changes(), QStringList({"write 840 2 = 00 00", "apply"}));
        QCOMPARE(mode().Audio_Output, uint16_t(0));
        QCOMPARE(m.audioWindow(), uint16_t(0));
        QCOMPARE(Reports(reports), QList<Report>({{true, 0}}));
        // Window 0 has its sound on.
        QCOMPARE(m.form()->pushButton_2->styleSheet(), T("image: url(:/Qss/KYR ICO/21.png);border:0px;"));

        // The mute button acts on the new output, at once.
        QTest::mouseClick(m.form()->pushButton_2, Qt::LeftButton);
        QVERIFY(Answered());
        QCOMPARE(writes(), QStringList({"write 840 2 = 00 00", "write 8f4 2 = 1E 00"}));
        QCOMPARE(m.form()->pushButton_2->styleSheet(), T("image: url(:/Qss/KYR ICO/222.png);border:0px;"));
        QCOMPARE(Reports(reports), QList<Report>({{true, 0}, {true, 0}}));
    }

    // Rows clicked while the first choice is on its way to a slow processor:
    // they become one choice, the last, sent after it; nothing when that is
    // the window on its way.
    void rowsChosenWhileASendRuns_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<uint16_t>("output");
        QTest::newRow("another row") << QList<int>{0, 1} << QStringList{"write 840 2 = 00 00", "write 840 2 = 01 00"}
                                     << uint16_t(1);
        QTest::newRow("two more rows: the last") << QList<int>{0, 2, 1}
                                                 << QStringList{"write 840 2 = 00 00", "write 840 2 = 01 00"}
                                                 << uint16_t(1);
        QTest::newRow("back to the first") << QList<int>{0, 1, 0} << QStringList{"write 840 2 = 00 00"} << uint16_t(0);
    }

    void rowsChosenWhileASendRuns()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, sent);
        QFETCH(uint16_t, output);
        mode().m_vecWindow[2]->Window_Status = 1;
        volumeMenu &m = menu();
        QCOMPARE(Rows(m), QStringList({T("画面1"), T("画面2"), T("画面3")}));
        QSignalSpy reports(&m, &volumeMenu::Audiosource);
        m_processor.dev().addFault(emu::Fault::delay(400));
        for (int row : rows)
            ClickRow(m, row);
        QVERIFY(m.sending());
        QVERIFY(Answered());
        QCOMPARE(writes(), sent);
        QCOMPARE(mode().Audio_Output, output);
        QCOMPARE(m.audioWindow(), output);
        QCOMPARE(reports.count(), sent.size());
    }

    // An audio output on a closed window: the list opens on its first row
    // and the records take that row's window; nothing is sent.
    void closedAudioWindow_data()
    {
        QTest::addColumn<bool>("firstClosed");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<uint16_t>("output");
        QTest::newRow("window 0 open") << false << QStringList({T("画面1"), T("画面2")}) << uint16_t(0);
        QTest::newRow("window 0 closed too") << true << QStringList({T("画面2")}) << uint16_t(1);
    }

    void closedAudioWindow()
    {
        QFETCH(bool, firstClosed);
        QFETCH(QStringList, rows);
        QFETCH(uint16_t, output);
        mode().Audio_Output = 2;
        if (firstClosed)
            mode().m_vecWindow[0]->Window_Status = 0;
        volumeMenu &m = menu();
        QCOMPARE(Rows(m), rows);
        QCOMPARE(m.form()->listWidget->currentRow(), 0);
        QCOMPARE(mode().Audio_Output, output);
        QCOMPARE(m.audioWindow(), output);
        QVERIFY(changes().isEmpty());
    }

    // The menu closes when it loses activation but stays alive for its
    // owner to delete.
    void menuLossOfActivation()
    {
        volumeMenu &m = menu();
        QApplication::setActiveWindow(&m);
        QVERIFY(m.isVisible());
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(!m.isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_menu);
        QVERIFY(changes().isEmpty());
    }

    // A volume change still waiting when the menu closes is sent first: by
    // loss of activation as by a plain close.
    void menuCloseSendsWhatIsPending_data()
    {
        QTest::addColumn<bool>("byActivation");
        QTest::newRow("loss of activation") << true;
        QTest::newRow("close") << false;
    }

    void menuCloseSendsWhatIsPending()
    {
        QFETCH(bool, byActivation);
        volumeMenu &m = menu();
        QApplication::setActiveWindow(&m);
        // The form's hidden slider keeps the audio window's volume.
        m.form()->horizontalSlider->setValue(50);
        QVERIFY(m.commitPending());
        QVERIFY(changes().isEmpty());
        QWidget other;
        if (byActivation) {
            other.show();
            QApplication::setActiveWindow(&other);
        } else {
            m.close();
        }
        QVERIFY(!m.isVisible());
        QVERIFY(!m.commitPending());
        QVERIFY(Answered());
        QCOMPARE(writes(), QStringList({"write 90e 2 = 32 80"}));
    }
};

QTEST_MAIN(VolumeTest)
#include "volume_test.moc"
