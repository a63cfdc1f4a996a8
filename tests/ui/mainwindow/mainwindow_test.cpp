// The main window's frame as built: form, tool rows, menus, status line,
// close and resize, and every slot with no project loaded.
#include "JxCore/JxKYRProject.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/support/Artifacts.h"
#include "ui/support/HeldWorker.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/widgets/DeferredFileIcon.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString LabelText(QImageButton *button)
{
    return button->textLabel() ? button->textLabel()->text() : QString();
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowAndForm();
    void windowIconIsReadWhenAsked();
    void canvasIsMadeWhenShown();
    void formObjects_data();
    void formObjects();
    void topRow();
    void infoBar();
    void menus();
    void statusLineAndProgress();
    void everySlotIsSafeWithoutProject();
    void closeIsRefusedWhileAWorkerRuns();
    void resizeDuringAWorkerWaitsForIt();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    Ui::MainWindow *ui = nullptr;
};

void MainWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    MainWindowOptions options;
    options.appDir = m_dir->path();
    options.connectAtStart = false;
    m_window = std::make_unique<MainWindow>(nullptr, options);
    ui = m_window->form();
}

void MainWindowTest::cleanup()
{
    m_window.reset();
    for (QWidget *top : QApplication::topLevelWidgets())
        top->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE(KYRThread::LiveCount(), 0);
}

void MainWindowTest::windowAndForm()
{
    MainWindow &w = *m_window;
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w.windowTitle(), QStringLiteral("KYR Vureziv pro"));
    // 1280 x 768 where the screen has the room; the offscreen platform's
    // 800 x 600 screen has room for 800 x 560 under a title bar.
    QCOMPARE(w.minimumSize(), QSize(800, 560));
    QVERIFY(w.testAttribute(Qt::WA_StaticContents));
    QCOMPARE(w.styleSheet(), QStringLiteral("font-size: 13px;\nfont-family: Microsoft YaHei, Microsoft YaHei-Regular;"));
    QCOMPARE(w.defaultProjectPath(), m_dir->path() + QStringLiteral("/project/default.jxvppr"));

    w.resize(1280, 768);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.width() >= 1280 && w.height() >= 768);
    // The frame's three rows: top row, the columns, the user modes and the status line.
    QCOMPARE(ui->frametop->height(), 60);
    QCOMPARE(ui->frametop_left->geometry(), QRect(5, 5, 375, 50));
    QVERIFY(ui->frameleft->width() <= 210);
    QVERIFY(ui->frameright->width() >= 36 && ui->frameright->width() <= 250);
    QCOMPARE(ui->framemiddletop->height(), 40);
    QCOMPARE(ui->frame_usermodelist->height(), 114);
    QCOMPARE(ui->widget_2->height(), 26);
    QVERIFY(ui->frametop->y() < ui->widgetclient->y());
    QVERIFY(ui->widgetclient->y() < ui->framebottom->y());
    QVERIFY(ui->framebottom->y() < ui->widget_2->y());
    SaveArtifact(&w, QStringLiteral("mainwindow_frame"));
}

// The window icon is read from its file only when a platform asks for it; asked,
// it gives every size the file holds.
void MainWindowTest::windowIconIsReadWhenAsked()
{
    const QIcon icon = m_window->windowIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(m_window->testAttribute(Qt::WA_SetWindowIcon));
    const QList<QSize> sizes = icon.availableSizes();
    for (const QSize &size : {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)})
        QVERIFY2(sizes.contains(size), qPrintable(QStringLiteral("%1 px missing").arg(size.width())));
    const QImage small = icon.pixmap(QSize(32, 32)).toImage();
    QCOMPARE(small.size(), QSize(32, 32));
    QVERIFY(small.pixelColor(16, 16).alpha() > 0);
    // Between the file's sizes the next larger picture is scaled down; above
    // them the largest is given as it is.
    QCOMPARE(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
    QCOMPARE(icon.actualSize(QSize(300, 300)), QSize(256, 256));
    QCOMPARE(icon.pixmap(QSize(300, 300)).size(), QSize(256, 256));
    // A copy draws the same.
    const QIcon copy = icon;
    QCOMPARE(copy.pixmap(QSize(32, 32)).toImage(), small);

    // Nothing is read before a size or picture is asked for: an icon of a
    // file that is not there counts as an icon until then.
    const QIcon missing = DeferredFileIcon(m_dir->path() + QStringLiteral("/missing.ico"));
    QVERIFY(!missing.isNull());
    QVERIFY(missing.availableSizes().isEmpty());
    QVERIFY(missing.isNull());
}

// Start-up builds its views in a window not yet shown: the canvas, which
// needs the scroll area's final size, is made when the window is shown, in
// the scroll area and before the first paint. Not connected there is none:
// its screen and windows would be values no processor reported.
void MainWindowTest::canvasIsMadeWhenShown()
{
    QVERIFY(m_window->canvas() == nullptr);
    QVERIFY(ui->scrollAreaWidgetContents->isHidden());
    QVERIFY(ui->scrollArea->widget() == nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->canvas() == nullptr);
    QVERIFY(ui->scrollArea->widget() == nullptr);
    QVERIFY(ui->scrollAreaWidgetContents->isHidden());

    // The default controller's records as if a processor had reported them
    // (this frame test has none), rebuilt while the window is hidden.
    m_window->hide();
    m_window->currentController()->Connected = true;
    m_window->showController(m_window->currentController());
    QVERIFY(m_window->canvas() == nullptr);
    m_window->show();
    CustomWidget *canvas = m_window->canvas();
    QVERIFY(canvas);
    QVERIFY(ui->scrollArea->widget() == canvas);
    QVERIFY(canvas->parentWidget() == ui->scrollArea->viewport());
    QVERIFY(!canvas->isWindow());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    canvas = m_window->canvas();
    QVERIFY(canvas && canvas->isVisible());
    // Fitted to the scroll area the window shows it in.
    QVERIFY(canvas->width() <= ui->scrollArea->viewport()->width());
    QVERIFY(canvas->height() <= ui->scrollArea->viewport()->height());
    QVERIFY(canvas->width() > ui->scrollArea->viewport()->width() / 2 ||
            canvas->height() > ui->scrollArea->viewport()->height() / 2);
    QVERIFY(!canvas->getWindows().isEmpty());
    // The form's own contents stay alive, hidden, beside it.
    QVERIFY(ui->scrollAreaWidgetContents->parentWidget() == ui->scrollArea);
    QVERIFY(ui->scrollAreaWidgetContents->isHidden());

    // Hidden again, a rebuild leaves no canvas behind for a controller that
    // may go; the next show makes it anew.
    m_window->hide();
    m_window->showController(m_window->currentController());
    QVERIFY(m_window->canvas() == nullptr);
    m_window->show();
    QVERIFY(m_window->canvas() != nullptr);
    SaveArtifact(m_window.get(), QStringLiteral("mainwindow_canvas_at_show"));
}

// Object names of the form (misspellings included) and their kinds.
void MainWindowTest::formObjects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("hidden");   // hidden right after construction
    const struct
    {
        const char *name;
        const char *kind;
        bool hidden;
    } objects[] = {
        {"frametop", "QFrame", false},
        {"frametop_left", "QFrame", false},
        {"lbl_Control_Name", "QLabel", true},
        {"label_sn", "QLabel", true},
        {"label_wifi", "MyClickLabel", true},
        {"label_ip", "MyClickLabel", true},
        {"lbl_Control_connect", "MyClickLabel", true},
        {"lbl_Control_connect_ip", "MyClickLabel", true},
        {"lbl_Control_connect_1", "MyClickLabel", true},
        {"line", "QFrame", true},
        {"label_3", "QLabel", true},
        {"label_4", "QLabel", true},
        {"label_shebei", "QLabel", false},
        {"label_sn_wu", "QLabel", false},
        {"label_lianjie", "MyClickLabel", false},
        {"widgetclient", "QWidget", false},
        {"frameleft", "QFrame", false},
        {"frametop_3", "QFrame", false},
        {"label", "QLabel", false},
        {"pushButton_fast_cut", "QPushButton", true},
        {"label_6", "QLabel", false},
        {"treeView", "QTreeView", false},
        {"frame_left_bottom", "QFrame", false},
        {"pushButton_query_parameters", "QPushButton", false},
        {"pushButton_save_user", "QPushButton", false},
        {"framemiddle", "QFrame", false},
        {"framemiddletop", "QFrame", false},
        {"widgetmidtopclient", "QWidget", false},
        {"widgetmidtopright", "QWidget", true},
        {"lbl_expend_left", "MyClickLabel", false},
        {"scrollArea", "QScrollArea", false},
        // The canvas of the default project's screen takes its place.
        {"scrollAreaWidgetContents", "QWidget", true},
        {"widget", "QWidget", false},
        {"pushButton_min", "QPushButton", false},
        {"pushButton_max", "QPushButton", false},
        {"label_maxminshow", "QLabel", false},
        {"frameright", "QFrame", false},
        {"frame_right_top", "QFrame", false},
        {"lbl_picarea_count", "QLabel", false},
        {"lbl_expend_right", "MyClickLabel", false},
        {"listPicArea", "QListWidget", false},
        {"frame_right_propery", "QFrame", false},
        {"label_9", "QLabel", false},
        {"label_7", "QLabel", false},
        {"lineEdit_picname", "QLineEdit", false},
        {"lbl_mirror_normal", "QPushButton", false},
        {"lbl_mirror_hor", "QPushButton", false},
        {"lbl_mirror_ver", "QPushButton", false},
        {"lbl_mirror_hor_ver", "QPushButton", false},
        {"label_8", "QLabel", true},
        {"label_10", "QLabel", true},
        {"label_11", "QLabel", true},
        {"spinBox", "QSpinBox", true},
        {"horizontalSlider", "QSlider", true},
        {"label_butouming", "QLabel", true},
        {"lbl_cengci_up", "QPushButton", true},
        {"lbl_cengci_down", "QPushButton", true},
        {"lbl_cengci_front", "QPushButton", true},
        {"lbl_cengci_back", "QPushButton", true},
        {"frame_right_a", "QFrame", false},
        {"label_heipin", "QLabel", false},
        {"m_pIL_heiping", "QPushButton", false},
        {"m_pIL_jingzhen", "QPushButton", false},
        {"label_jing", "QLabel", false},
        {"frame_right_b", "QFrame", true},
        {"label_13", "QLabel", false},
        {"framebottom", "QFrame", false},
        {"frame_bottom_top", "QFrame", false},
        {"label_5", "QLabel", false},
        {"label_2", "QLabel", false},
        {"lbl_usermode_list", "MyClickLabel", false},
        {"lbl_usermode_expend", "MyClickLabel", false},
        {"frame_usermodelist", "QFrame", false},
        {"pbt_usermode_left", "QPushButton", false},
        {"listUserModle", "QListWidget", false},
        {"pbt_usermode_right", "QPushButton", false},
        {"widget_2", "QWidget", false},
        {"label_tishi", "QLabel", false},
        {"pb_update", "ProgressBarWgt", true},
    };
    for (const auto &o : objects)
        QTest::newRow(o.name) << QString::fromLatin1(o.name) << QString::fromLatin1(o.kind) << o.hidden;
}

void MainWindowTest::formObjects()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, hidden);
    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QVERIFY2(widget->inherits(kind.toLatin1().constData()), widget->metaObject()->className());
    QCOMPARE(widget->isHidden(), hidden);
}

void MainWindowTest::topRow()
{
    const struct
    {
        QImageButton *button;
        int x;
        const char *text;
        bool hidden;
    } rows[] = {
        {m_window->configButton(), 417, "配置文件", false},
        {m_window->connectButton(), 519, "连接设置", false},
        {m_window->presetButton(), 621, "预编模式", true},
        {m_window->advancedButton(), 621, "高级设置", false},
    };
    for (const auto &row : rows) {
        QCOMPARE(row.button->parentWidget(), ui->frametop);
        QCOMPARE(row.button->kind(), 0);
        QCOMPARE(row.button->geometry(), QRect(row.x, 1, 52, 58));
        QCOMPARE(row.button->iconLabel()->geometry(), QRect(14, 7, 24, 24));
        QCOMPARE(row.button->textLabel()->geometry(), QRect(0, 36, 52, 17));
        QCOMPARE(LabelText(row.button), QString::fromUtf8(row.text));
        QCOMPARE(row.button->isHidden(), row.hidden);
    }
    bool separator = false;
    for (QFrame *frame : ui->frametop->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
        separator |= frame->frameShape() == QFrame::VLine && frame->geometry() == QRect(386, 0, 1, 60);
    QVERIFY(separator);

    // The configuration button opens its menu below itself (it is disabled
    // while no processor is connected).
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(!m_window->configButton()->isEnabled());
    m_window->configButton()->setEnabled(true);
    m_window->configButton()->click();
    QTRY_VERIFY(m_window->configMenu()->isVisible());
    const QPoint below = m_window->configButton()->mapToGlobal(QPoint(0, m_window->configButton()->height()));
    QCOMPARE(m_window->configMenu()->pos().x(), below.x());
    m_window->configMenu()->close();
}

void MainWindowTest::infoBar()
{
    // The default project's processor is not connected: the bar shows no
    // value of it, only what it is and that the value is unknown.
    const struct
    {
        QImageButton *button;
        QRect geometry;
        QRect icon;   // in the bar's coordinates
        QRect text;
        const char *label;
    } rows[] = {
        {m_window->ledButton(), {12, 9, 146, 17}, {142, 10, 16, 16}, {12, 9, 120, 17}, "LED屏:?"},
        {m_window->pictureButton(), {182, 9, 54, 17}, {182, 10, 16, 16}, {204, 9, 32, 17}, "画质"},
        {m_window->brightnessButton(), {260, 9, 78, 17}, {260, 10, 16, 16}, {282, 9, 56, 17}, "亮度: --"},
        {m_window->volumeButton(), {362, 9, 106, 17}, {362, 10, 16, 16}, {384, 9, 84, 17}, "音量: --"},
        {m_window->outputButton(), {492, 9, 98, 17}, {558, 10, 32, 16}, {492, 9, 56, 17}, "设备黑屏"},
        {m_window->addWindowButton(), {614, 6, 106, 24}, {614, 6, 24, 24}, {644, 9, 76, 17}, "添加画面"},
    };
    for (const auto &row : rows) {
        QCOMPARE(row.button->parentWidget(), ui->widgetmidtopclient);
        QCOMPARE(row.button->geometry(), row.geometry);
        QCOMPARE(row.button->iconLabel()->geometry().translated(row.geometry.topLeft()), row.icon);
        QCOMPARE(row.button->textLabel()->geometry().translated(row.geometry.topLeft()), row.text);
        QCOMPARE(LabelText(row.button), QString::fromUtf8(row.label));
    }
    QList<int> separators;
    for (QFrame *frame : ui->widgetmidtopclient->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
        if (frame->frameShape() == QFrame::VLine && frame->width() == 1 && frame->height() == 30 && frame->y() == 5)
            separators << frame->x();
    std::sort(separators.begin(), separators.end());
    QCOMPARE(separators, (QList<int>{170, 248, 350, 480, 602}));
}

void MainWindowTest::menus()
{
    QMenu *config = m_window->configMenu();
    QCOMPARE(config->minimumWidth(), 100);
    QCOMPARE(config->maximumWidth(), 100);
    QStringList texts;
    for (QAction *action : config->actions())
        texts << action->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("导入配置"), QStringLiteral("导出配置")}));

    texts.clear();
    for (QAction *action : m_window->canvasActions())
        texts << action->text();
    QCOMPARE(texts, (QStringList{"编辑", "置顶", "置底", "上移一层", "下移一层", "镜像", "黑屏", "静帧", "热备份",
                                 "重命名", "关闭"}));
    QCOMPARE(m_window->canvasActions().at(5)->menu(), m_window->mirrorMenu());
    texts.clear();
    for (QAction *action : m_window->mirrorMenu()->actions())
        texts << action->text();
    QCOMPARE(texts, (QStringList{"正常", "水平", "垂直", "水平垂直"}));

    const QString handle = QStringLiteral(
        "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}");
    QCOMPARE(ui->scrollArea->verticalScrollBar()->styleSheet(),
             QStringLiteral("QScrollBar{background:transparent; width: 15px;}") + handle +
                 QStringLiteral("QScrollBar::handle:hover{background:gray;}QScrollBar::sub-line{background:transparent;}"
                                "QScrollBar::add-line{background:transparent;}"));
    QCOMPARE(ui->scrollArea->horizontalScrollBar()->styleSheet(),
             QStringLiteral("QScrollBar{background:transparent; height: 15px;}") + handle +
                 QStringLiteral("QScrollBar::handle:hover{background:gray;}QScrollBar::sub-line{background:transparent;}"
                                "QScrollBar::add-line{background:transparent;}"));
    QCOMPARE(ui->treeView->verticalScrollBar()->styleSheet(),
             QStringLiteral("QScrollBar{background:transparent; width: 15px;}") + handle +
                 QStringLiteral("QScrollBar::add-line{background:transparent;}"));

    QVERIFY(!ui->treeView->expandsOnDoubleClick());
    QCOMPARE(ui->treeView->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(ui->treeView->dragEnabled());
    QVERIFY(ui->treeView->acceptDrops());
    QVERIFY(ui->treeView->model());
    QCOMPARE(ui->treeView->model()->parent(), ui->treeView);
    QVERIFY(ui->scrollArea->acceptDrops());
    QCOMPARE(ui->listPicArea->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ui->listUserModle->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ui->listUserModle->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(ui->pbt_usermode_left->iconSize(), QSize(14, 14));
}

void MainWindowTest::statusLineAndProgress()
{
    // Cleared at construction, then the connection state's text: a failure,
    // red in the form's style.
    QCOMPARE(ui->label_tishi->text(), QStringLiteral("连接视频处理器失败！请重新连接设备！"));
    QCOMPARE(ui->label_tishi->styleSheet(),
             QStringLiteral("border:1px solid;\nborder-color: rgb(195, 195, 195);\nfont-size: 15px;\ncolor: #ff5038;"));
    QVERIFY(ui->pb_update->isHidden());
    QCOMPARE(ui->pb_update->textLabel()->text(), QStringLiteral("  "));

    m_window->initPrompt(true, QStringLiteral("读取中"));
    QVERIFY(ui->label_tishi->isHidden());
    QVERIFY(!ui->pb_update->isHidden());
    QCOMPARE(ui->pb_update->textLabel()->text(), QStringLiteral("  读取中"));
    QCOMPARE(ui->pb_update->value(), 0);

    // A notice of its own is no failure: the form's blue.
    m_window->initPrompt(false, QStringLiteral("导入文件并且刷新界面成功！"));
    QVERIFY(ui->pb_update->isHidden());
    QVERIFY(!ui->label_tishi->isHidden());
    QCOMPARE(ui->label_tishi->text(), QStringLiteral("导入文件并且刷新界面成功！"));
    QCOMPARE(ui->label_tishi->styleSheet(),
             QStringLiteral("border:1px solid;\nborder-color: rgb(195, 195, 195);\nfont-size: 15px;\ncolor: #1175D9;"));
}

// No project is loaded: every slot, called with default arguments, must
// neither crash nor block on a modal box.
void MainWindowTest::everySlotIsSafeWithoutProject()
{
    RecordingInformation boxes;
    RecordingConfirmation confirmations(false);
    RecordingFilePicker picker;
    RecordingChoice choices;
    // The constructor loaded the default project: take it away again.
    QVERIFY(g_pProject != nullptr);
    JxKYRProject *project = g_pProject;
    delete project;   // the project forgets itself
    QVERIFY(g_pProject == nullptr);
    m_window->connectControl();
    m_window->show();

    const QMetaObject *meta = &MainWindow::staticMetaObject;
    int called = 0;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot)
            continue;
        QVariant values[2];
        QGenericArgument args[2];
        const QList<QByteArray> types = method.parameterTypes();
        QVERIFY2(types.size() <= 2, method.methodSignature().constData());
        for (int p = 0; p < types.size(); ++p) {
            values[p] = QVariant(QVariant::Type(method.parameterType(p)));
            args[p] = QGenericArgument(types.at(p).constData(), values[p].constData());
        }
        QVERIFY2(method.invoke(m_window.get(), Qt::DirectConnection, args[0], args[1]),
                 method.methodSignature().constData());
        ++called;
        for (QWidget *popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
            popup->close();
    }
    QVERIFY(called > 100);
}

void MainWindowTest::closeIsRefusedWhileAWorkerRuns()
{
    RecordingInformation boxes;
    RecordingConfirmation keepGoing(false);
    m_window->show();
    auto *worker = new uitest::HeldWorker(SENDTYPE_QUERY_PARAMS);
    m_window->workerOwner()->start(worker, m_window.get(), SLOT(threadResults(ushort, int)));
    QVERIFY(m_window->workerRunning());

    // The close asks whether to stop; 取消 keeps the window and the worker.
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(keepGoing.asked.size(), 1);
    QCOMPARE(keepGoing.asked.at(0).text, QStringLiteral("正在与视频处理器通讯，是否停止并退出？"));
    QCOMPARE(keepGoing.asked.at(0).title, QStringLiteral("提示"));
    QVERIFY(keepGoing.asked.at(0).parent == m_window.get());
    QVERIFY(m_window->workerRunning());
    QVERIFY(boxes.texts().isEmpty());

    // Nothing was saved by the refused close.
    QVERIFY(!QFileInfo::exists(m_window->defaultProjectPath()));

    worker->release.release();
    QTRY_VERIFY(!m_window->workerRunning());
    m_window->workerOwner()->done();
    QVERIFY(m_window->close());
    QCOMPARE(keepGoing.asked.size(), 1);
    QVERIFY(QFileInfo::exists(m_window->defaultProjectPath()));
}

void MainWindowTest::resizeDuringAWorkerWaitsForIt()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(!m_window->canvasRebuildPending());

    auto *worker = new uitest::HeldWorker(SENDTYPE_QUERY_PARAMS);
    m_window->workerOwner()->start(worker, m_window.get(), SLOT(threadResults(ushort, int)));
    m_window->resize(m_window->width() + 40, m_window->height() + 20);
    QTRY_VERIFY(m_window->canvasRebuildPending());

    worker->release.release();
    // The worker has ended but its result, queued to this thread, has not
    // been handled: the canvas still waits. (Waiting here without handling
    // events keeps the result queued; a loop that handles events could run
    // the result step before the check.)
    QVERIFY(worker->wait(5000));
    QVERIFY(m_window->canvasRebuildPending());
    // The result step forgets the worker; the canvas is rebuilt then.
    QTRY_VERIFY(!m_window->canvasRebuildPending());
    QVERIFY(!m_window->workerRunning());
    QVERIFY(m_window->isEnabled());
}

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
