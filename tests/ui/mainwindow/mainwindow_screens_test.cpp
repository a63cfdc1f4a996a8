// What the main window tells the operator when the screen editors report:
// the add and edit window dialog, the layout editor and the LED dialogs.

#include "ui/mainwindow/MainWindow.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Decodes the literal as UTF-8, so the expected Chinese texts can be compared with the window's
// status label.
QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

using Report = std::function<void(MainWindow &)>;
// Registering the std::function alias as a metatype lets QTest::addColumn<Report> and QFETCH carry
// each row's callback.
Q_DECLARE_METATYPE(Report)

class MainWindowScreensTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // QtTest runs init before every row and cleanup after it, so each row gets a fresh window and
    // no status text carries over to the next row.
    std::unique_ptr<MainWindow> m_window;

private slots:
    void init()
    {
        // The temporary directory becomes the window's application directory, so anything the
        // window writes goes into a new folder that is removed along with the QTemporaryDir.
        m_dir = std::make_unique<QTemporaryDir>();
        MainWindowOptions options;
        options.appDir = m_dir->path();
        // With no connection at start, the report slots below are called directly on an idle
        // window.
        options.connectAtStart = false;
        m_window = std::make_unique<MainWindow>(nullptr, options);
    }

    void cleanup()
    {
        // The window is destroyed first. Any top-level widgets still open are then closed, and the
        // deferred deletes are flushed, because no event loop runs between rows to flush them.
        m_window.reset();
        for (QWidget *top : QApplication::topLevelWidgets())
            top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each report and the status text it leaves; "(kept)" where the text
    // stays what it was.
    void resultTexts_data()
    {
        QTest::addColumn<Report>("report");
        QTest::addColumn<QString>("text");
        using W = MainWindow;
        // A marker rather than a text: resultTexts replaces it with the seeded "before".
        const QString kept = "(kept)";
        QTest::newRow("edit ok") << Report([](W &w) { w.winEdit(true); })
                                 << Utf8("编辑视频处理器当前选中画面参数成功! ");
        QTest::newRow("edit failed") << Report([](W &w) { w.winEdit(false); })
                                     << Utf8("编辑视频处理器当前选中画面参数失败! ");
        QTest::newRow("edit and name ok") << Report([](W &w) { w.winNameEdit(true, true); })
                                          << Utf8("编辑视频处理器画面参数成功,并且编辑视频处理器画面名称成功! ");
        QTest::newRow("name refused") << Report([](W &w) { w.winNameEdit(true, false); })
                                      << Utf8("编辑视频处理器画面参数成功,编辑视频处理器画面名称失败! ");
        QTest::newRow("edit with name failed") << Report([](W &w) { w.winNameEdit(false, false); })
                                               << Utf8("编辑视频处理器画面参数失败,并且编辑视频处理器画面名称失败! ");
        QTest::newRow("add ok") << Report([](W &w) { w.updateData_addpic(true); })
                                << Utf8("新增视频处理器画面成功! ");
        QTest::newRow("add failed") << Report([](W &w) { w.updateData_addpic(false); })
                                    << Utf8("新增视频处理器画面失败! ");
        QTest::newRow("layout applied") << Report([](W &w) { w.KYRwinChangeSlot(0, false); })
                                        << Utf8("设置画面布局成功! ");
        // A zero result with the second flag set writes nothing, while a nonzero result such as 9
        // reports failure. ledEdit and ledwinEdit are checked against the same two numbers below.
        QTest::newRow("layout closed") << Report([](W &w) { w.KYRwinChangeSlot(0, true); }) << kept;
        QTest::newRow("layout failed") << Report([](W &w) { w.KYRwinChangeSlot(9, true); })
                                       << Utf8("设置画面布局失败! ");
        QTest::newRow("LED sent") << Report([](W &w) { w.ledEdit(0, false); })
                                  << Utf8("设置LED屏参成功! ");
        QTest::newRow("LED restored") << Report([](W &w) { w.ledEdit(0, true); }) << kept;
        QTest::newRow("LED failed") << Report([](W &w) { w.ledEdit(9, false); })
                                    << Utf8("设置LED屏参失败! ");
        QTest::newRow("LED and layout sent") << Report([](W &w) { w.ledwinEdit(0, false); })
                                             << Utf8("设置LED屏参和画面布局成功! ");
        QTest::newRow("layout after LED failed") << Report([](W &w) { w.ledwinEdit(9, true); })
                                                 << Utf8("设置LED屏参成功,设置画面布局失败! ");
    }
    void resultTexts()
    {
        QFETCH(Report, report);
        QFETCH(QString, text);
        // Seeding the label with "before" makes a report that writes nothing detectable, since the
        // label must still read "before" afterwards.
        m_window->form()->label_tishi->setText("before");
        report(*m_window);
        // Every row except the "(kept)" rows must produce its exact text, trailing space included.
        QCOMPARE(m_window->form()->label_tishi->text(), text == "(kept)" ? QString("before") : text);
    }
};

QTEST_MAIN(MainWindowScreensTest)
#include "mainwindow_screens_test.moc"
