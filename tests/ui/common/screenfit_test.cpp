// The main window on the screens operators bring: connected to the demo
// processor, maximised on a 1366 x 768 laptop and on a 1920 x 1080 monitor,
// nothing it needs is cut off, the status line and its text least of all;
// the device box's border stays on the box; the window list scrolls its
// tiles; the enlarged user-mode view fits the small screen.
//
// Offscreen the screen is the platform's own, so each screen is stood in for
// by the window's size: the screen less a 40 px panel and a 40 px title bar.
// Under xvfb-run (QT_QPA_PLATFORM=xcb, e.g. -s "-screen 0 1366x768x24") the
// row of the X screen's size runs on the real screen and also saves a grab
// of the whole screen.

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/ScreenFit.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/settings/GrabWidgetScreen.h"
#include "ui/settings/User_preview.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/DemoProcessor.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/WindowTests.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_GrabWidgetScreen.h"
#include "ui_MainWindow.h"
#include "ui_User_preview.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

QString T(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

constexpr int kPanel = 40;

// Where w does not show in full inside its window: empty when it does.
QString CutOff(const QWidget *w)
{
    if (!w->isVisible())
        return w->objectName() + QStringLiteral(" hidden");
    const QRect inWindow(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    if (!w->window()->rect().contains(inWindow))
        return w->objectName() + QStringLiteral(" outside the window");
    // Ancestors clip what they do not hold.
    if (w->visibleRegion().boundingRect() != w->rect())
        return w->objectName() + QStringLiteral(" clipped");
    return QString();
}

// Where a label's text does not fit its contents: empty when it does.
QString TextCutOff(const QLabel *label)
{
    const QFontMetrics metrics = label->fontMetrics();
    const QRect room = label->contentsRect();
    if (metrics.horizontalAdvance(label->text()) > room.width() || metrics.height() > room.height())
        return label->objectName() + QStringLiteral(" text cut: ") + label->text();
    return QString();
}

} // namespace

class ScreenFitTest : public QObject
{
    Q_OBJECT

    uitest::DemoProcessor m_demo;
    std::unique_ptr<RecordingInformation> m_boxes;
    std::unique_ptr<MainWindow> m_window;
    bool m_ready = false;

    Ui::MainWindow *ui() { return m_window->form(); }
    JxKYRController *ctrl() { return g_pProject ? g_pProject->GetCurController() : nullptr; }

    // The program's main window on the demo project, connected at start.
    void open(const QSize &client)
    {
        MainWindowOptions options;
        options.appDir = m_demo.app->path();
        m_window = std::make_unique<MainWindow>(nullptr, options);
        m_window->move(0, 0);
        m_window->resize(client);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The start-up connect and its read run on the worker once the
        // window is shown: the user modes are there only after it ends.
        QVERIFY(FinishWorkers());
        SettleEvents();
        QVERIFY(ctrl() && ctrl()->Connected);
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!uitest::prepareWindowTests(&why))
            QSKIP(why.c_str());
        m_boxes = std::make_unique<RecordingInformation>();
        QVERIFY2(m_demo.start(&why), why.c_str());
        m_ready = true;
    }

    void init()
    {
        if (!m_ready)
            QSKIP("the demo processor and project are not there");
    }

    void cleanup()
    {
        m_window.reset();
        CloseTopLevelWindows();
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
    }

    void cleanupTestCase()
    {
        delete g_pProject;
        m_demo.stop();
        m_boxes.reset();
    }

    // The sizes and places the windows take on a screen's room.
    void fitAndCentre_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QSize>("fitted");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QPoint>("topLeft");
        const QRect laptop(0, 0, 1366, 728), monitor(0, 0, 1920, 1040);
        QTest::newRow("main window on a monitor") << QSize(1280, 768) << monitor << QSize(1280, 768) << monitor
                                                  << QPoint(320, 116);
        QTest::newRow("main window on a laptop") << QSize(1280, 768) << laptop << QSize(1280, 688) << laptop
                                                 << QPoint(43, 0);
        QTest::newRow("dialog over a window") << QSize(400, 140) << laptop << QSize(400, 140)
                                              << QRect(100, 100, 600, 400) << QPoint(200, 210);
        QTest::newRow("dialog over a window at the edge")
            << QSize(400, 140) << laptop << QSize(400, 140) << QRect(1200, 600, 300, 200) << QPoint(966, 548);
        QTest::newRow("enlarged view on a laptop") << QSize(1376, 768) << laptop << QSize(1366, 688) << laptop
                                                   << QPoint(0, 0);
        QTest::newRow("room below a top panel") << QSize(560, 370) << QRect(0, 32, 1366, 736) << QSize(560, 370)
                                                << QRect(0, 32, 1366, 736) << QPoint(403, 195);
    }
    void fitAndCentre()
    {
        QFETCH(QSize, wanted);
        QFETCH(QRect, room);
        QFETCH(QSize, fitted);
        QFETCH(QRect, over);
        QFETCH(QPoint, topLeft);
        const QSize client = FitClientSize(wanted, room);
        QCOMPARE(client, fitted);
        // Placed with its title bar.
        QCOMPARE(CentredInside(client + QSize(0, kTitleBarAllowance), over, room), topLeft);
    }

    void mainWindowFits_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void mainWindowFits()
    {
        QFETCH(QSize, screen);
        QRect room(QPoint(0, 0), screen - QSize(0, kPanel));
        if (OnXServer()) {
            if (QGuiApplication::primaryScreen()->size() != screen)
                QSKIP("the X screen has another size");
            room = QGuiApplication::primaryScreen()->availableGeometry();
        }
        // Maximised, the window gets the room less its title bar; it must
        // be allowed to be that small.
        const QSize client = FitClientSize(screen, room);
        open(client);
        QVERIFY2(m_window->minimumSize().width() <= client.width() && m_window->minimumSize().height() <= client.height(),
                 qPrintable(QStringLiteral("minimum %1x%2").arg(m_window->minimumWidth()).arg(m_window->minimumHeight())));
        QCOMPARE(m_window->size(), client);

        // The status line's longest texts, in full.
        for (const char *text : {"连接视频处理器成功！", "视频处理器设置截取参数失败,并且截取信号源名称修改失败!! ",
                                 "编辑视频处理器画面参数成功,并且编辑视频处理器画面名称成功! "}) {
            ui()->label_tishi->setText(T(text));
            QCOMPARE(TextCutOff(ui()->label_tishi), QString());
        }
        ui()->label_tishi->setText(T("连接视频处理器成功！"));
        QStringList cut;
        const QList<QWidget *> needed = {ui()->label_tishi, ui()->widget_2, ui()->pushButton_query_parameters,
                                         ui()->pushButton_save_user, ui()->treeView, ui()->scrollArea,
                                         ui()->listPicArea, ui()->frame_right_a, ui()->m_pIL_heiping,
                                         ui()->m_pIL_jingzhen, ui()->listUserModle, ui()->pbt_usermode_left,
                                         ui()->pbt_usermode_right, ui()->frametop_left,
                                         m_window->configButton(), m_window->connectButton(),
                                         m_window->advancedButton(), m_window->ledButton(),
                                         m_window->pictureButton(), m_window->brightnessButton(),
                                         m_window->volumeButton(), m_window->outputButton(),
                                         m_window->addWindowButton()};
        for (QWidget *w : needed)
            if (const QString where = CutOff(w); !where.isEmpty())
                cut << where;
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // The status line is the window's last line.
        const QRect status(ui()->label_tishi->mapTo(m_window.get(), QPoint(0, 0)), ui()->label_tishi->size());
        QVERIFY(status.bottom() < client.height() && status.bottom() >= client.height() - 12);
        QCOMPARE(ui()->lbl_picarea_count->text(), T("画面列表 ( 3 )"));

        const QString name = QStringLiteral("mainwindow_connected_%1x%2_%3")
                                 .arg(screen.width())
                                 .arg(screen.height())
                                 .arg(QGuiApplication::platformName());
        SaveArtifact(m_window.get(), name);
        if (OnXServer()) {
            QTest::qWait(200);
            QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(KYR_TEST_ARTIFACTS "/screen_") + name +
                                                                 QStringLiteral(".png"));
        }
    }

    // The device box's border, green when connected and red when not, is
    // the box's own: its labels keep the style sheet's borderless look.
    void deviceBoxBorderOnTheBoxOnly()
    {
        open(QSize(1366, 688));
        for (const bool connected : {true, false}) {
            ctrl()->Connected = connected;
            m_window->connectControl();
            SettleEvents();
            for (QLabel *label : ui()->frametop_left->findChildren<QLabel *>())
                QVERIFY2(label->contentsRect() == label->rect(), qPrintable(label->objectName()));
            const QImage box = ui()->frametop_left->grab().toImage();
            const QColor expected = connected ? QColor(0, 255, 0) : QColor(255, 0, 0);
            // The box's left edge carries the colour, half way down.
            QCOMPARE(box.pixelColor(0, box.height() / 2), expected);
            SaveArtifact(ui()->frametop_left, connected ? QStringLiteral("device_box_connected")
                                                        : QStringLiteral("device_box_not_connected"));
        }
    }

    // Fifteen open windows: more rows of tiles than the list has room for,
    // so it scrolls, and the last tile can be brought into view.
    void windowListScrolls()
    {
        open(QSize(1366, 688));
        JxKYRModeParas &mode = *ctrl()->CurrentMode;
        QVERIFY(mode.m_vecWindow.size() >= 15);
        for (int i = 0; i < 15; ++i)
            mode.m_vecWindow[static_cast<std::size_t>(i)]->Window_Status = 1;
        m_window->showController(ctrl());
        SettleEvents();
        QListWidget *list = ui()->listPicArea;
        QCOMPARE(list->count(), 15);
        QCOMPARE(ui()->lbl_picarea_count->text(), T("画面列表 ( 15 )"));
        QVERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        SaveArtifact(ui()->frameright, QStringLiteral("window_list_15_top"));
        list->scrollToItem(list->item(14));
        SettleEvents();
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(14))));
        SaveArtifact(ui()->frameright, QStringLiteral("window_list_15_bottom"));
    }

    // The enlarged view of a user mode on a 1366 x 768 laptop: it shrinks to
    // the room and the picture keeps its aspect ratio.
    void enlargedPreviewFits()
    {
        open(QSize(1366, 688));
        QRect room(0, 0, 1366, 768 - kPanel);
        if (OnXServer()) {
            if (QGuiApplication::primaryScreen()->size() != QSize(1366, 768))
                QSKIP("the X screen is not 1366 x 768");
            room = QGuiApplication::primaryScreen()->availableGeometry();
        }
        // The first of the demo's stored user modes.
        int stored = 0;
        while (stored < int(ctrl()->UserModes.size()) && !ctrl()->UserModes[std::size_t(stored)]->UserMode_Status)
            ++stored;
        bool valid = false;
        JxKYRModeParas *read = nullptr;
        QCOMPARE(ctrl()->GetKYRUserModeParas(uint16_t(stored), valid, read), RC_OK);
        QVERIFY(valid && read);
        auto *preview = new User_preview(read);
        preview->setController(ctrl(), stored);
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QVERIFY(preview->height() + kTitleBarAllowance <= room.height() && preview->width() <= room.width());
        preview->form()->pushButton_2->click();
        GrabWidgetScreen *viewer = OpenTopLevel<GrabWidgetScreen>();
        QVERIFY(viewer);
        viewer->fitInto(room);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QVERIFY(viewer->width() <= room.width() && viewer->height() + kTitleBarAllowance <= room.height());
        const QPixmap shown = viewer->form()->label->pixmap(Qt::ReturnByValue);
        const QSize snapshot = preview->snapshot().size();
        QVERIFY(shown.width() <= viewer->width() && shown.height() <= viewer->height());
        QVERIFY(shown.width() == viewer->width() || shown.height() == viewer->height());
        QVERIFY(qAbs(double(shown.width()) / shown.height() - double(snapshot.width()) / snapshot.height()) < 0.01);
        SaveArtifact(viewer, QStringLiteral("enlarged_preview_1366x768_") + QGuiApplication::platformName());
        viewer->close();
        preview->close();
    }
};

QTEST_MAIN(ScreenFitTest)
#include "screenfit_test.moc"
