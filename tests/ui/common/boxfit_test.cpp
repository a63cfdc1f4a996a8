// Every message box of the program (information, confirmation, choice)
// fits the screen's usable area, whatever its text: one whose text fits is
// Qt's box as it always was; one that would not shows its head (the first
// line), a view of the lines after it that scrolls, and its end (the closing
// sentence, where the text has one), its buttons on the screen and answering
// a click at their place. Nothing of the text is dropped, and text() is the
// whole text. The box fits itself again when its style or font changes
// while it stands.
//
// Offscreen the screen is 800 x 600; the suite runs this once more on X
// servers of 1366 x 768 and 1024 x 600 under a window manager
// (tests/CMakeLists.txt), where the click is the X server's pointer's.

#include "ui/common/FittedMessageBox.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/program/AppStartup.h"
#include "ui/support/BoundedWait.h"
#include "ui/support/BoxOnScreen.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace uitest;

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const char kHead[] = "以下文件可能属于一次仍在进行的保存，已原样保留：";
const char kEnd[] = "在该进程结束之前，请不要删除或改名这些文件；本程序每次启动都会再检查它们。";

// A file of a project as a box names it: a long path.
QString Entry(int i)
{
    return QStringLiteral("/home/operator/KYR Vureziv pro/project/kyrcontroller/"
                          "3f2a9c1e-77b0-4d1c-9a52-%1.jxvpct.swap-changed-4242-%2")
               .arg(i, 12, 10, QLatin1Char('0'))
               .arg(100000 + i) +
           Text("（可能仍在被进程 4242 写入）");
}

// The texts of the rows: lines of a list between head and end, or what
// else a box may have to say.
QString ListText(int entries, bool withEnd)
{
    QStringList lines{Text(kHead)};
    for (int i = 0; i < entries; ++i)
        lines << Entry(i);
    if (withEnd)
        lines << Text(kEnd);
    return lines.join(QLatin1Char('\n'));
}

// Files kept aside: two lines per file, the last a list entry.
QString KeptAsideText(int files)
{
    QStringList lines{Text("以下文件在程序运行期间被其他程序修改，其内容已改名保留，原文件名已写入本程序的内容：")};
    for (int i = 0; i < files; ++i)
        lines << QStringLiteral("/srv/kyr/project/kyrcontroller/%1.jxvpct").arg(i) + Text("（文件已被其他程序修改）")
              << Text("改名为：") + QStringLiteral("/srv/kyr/project/kyrcontroller/%1.jxvpct.changed-20250101-1200").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Nothing to break a line at.
QString Unbreakable(int length)
{
    return QString(length, QLatin1Char('x'));
}

using Ask = std::function<QString(QWidget *, const QString &)>;

} // namespace

Q_DECLARE_METATYPE(Ask)

class BoxFitTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QMainWindow> m_window;

private slots:
    void initTestCase()
    {
        // As the program's start: boxes open over the main window, in the
        // program's font and style sheet.
        InstallDialogBehaviour(*qApp);
        ApplyFontSubstitutions();
        ApplyStyleSheet(*qApp, QString::fromUtf8(ResourcePaths::StyleSheet));
        m_window = std::make_unique<QMainWindow>();
        m_window->setWindowTitle(QStringLiteral("KYR Vureziv pro"));
        m_window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase() { m_window.reset(); }

    // Each service, with texts that fit and texts that do not: answered by
    // a click on the button, inside the screen, the whole text kept; where
    // it scrolls, its head and end standing around the view and all three
    // together the text.
    void boxFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QString>("click");
        QTest::addColumn<bool>("endStands");
        // Each asks, and says what the answer was.
        const Ask information = [](QWidget *parent, const QString &text) {
            ShowInformation(parent, text);
            return QString();
        };
        const Ask confirmation = [](QWidget *parent, const QString &text) {
            return AskConfirmation(parent, Text(kNoticeTitle), text) ? Text("确定") : Text("no");
        };
        const Ask choice = [](QWidget *parent, const QString &text) {
            const QStringList buttons{Text("重试"), Text("不保存退出"), Text("取消")};
            return buttons.value(AskChoice(parent, Text(kNoticeTitle), text, buttons, 2), Text("none"));
        };
        QTest::newRow("information, 1000 files") << ListText(1000, true) << information << QString() << true;
        QTest::newRow("information, 3 files") << ListText(3, true) << information << QString() << true;
        QTest::newRow("information, 14 files") << ListText(14, true) << information << QString() << true;
        QTest::newRow("confirmation, 40 files") << ListText(40, true) << confirmation << Text("确定") << true;
        QTest::newRow("choice, 300 files kept aside, no end")
            << KeptAsideText(300) << choice << Text("不保存退出") << false;
        QTest::newRow("information, one line of 20000 characters")
            << QStringLiteral("/a/b ").repeated(4000) << information << QString() << false;
        QTest::newRow("information, lines with nothing to break at")
            << Text(kHead) + QLatin1Char('\n') + Unbreakable(700) + QLatin1Char('\n') + Unbreakable(900) +
                   QLatin1Char('\n') + Text(kEnd)
            << information << QString() << true;
    }
    void boxFitsTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(Ask, ask);
        QFETCH(QString, click);
        QFETCH(bool, endStands);
        const QString name = QStringLiteral("box_fit_%1_%2").arg(QString::fromLatin1(QTest::currentDataTag()), ScreenName())
                                 .replace(QLatin1Char(' '), QLatin1Char('_'))
                                 .remove(QLatin1Char(','));
        BoxClicker clicker(click, name);
        const QString answer = ask(m_window.get(), text);
        QVERIFY2(clicker.failure.isEmpty(), qPrintable(clicker.failure));
        QCOMPARE(clicker.seen, 1);
        QCOMPARE(answer, click);
        const SeenBox &box = clicker.box;
        QCOMPARE(box.text, text);
        QVERIFY2(OffScreen(box).isEmpty(), qPrintable(OffScreen(box)));
        qInfo("box %d,%d %dx%d on %d,%d %dx%d%s", box.frame.x(), box.frame.y(), box.frame.width(), box.frame.height(),
              box.area.x(), box.area.y(), box.area.width(), box.area.height(), box.scrolls ? qPrintable(QStringLiteral(", scrolls %1 steps").arg(box.scrollRange)) : "");
        if (!box.scrolls)
            return;
        // Nothing dropped: head, view and end are the text, in order.
        QStringList parts;
        for (const QString &part : {box.head, box.middle, box.end})
            if (!part.isEmpty())
                parts << part;
        QCOMPARE(parts.join(QLatin1Char('\n')), text);
        const QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() > 1)
            QCOMPARE(box.head, lines.front());
        QCOMPARE(box.end, endStands ? lines.back() : QString());
        // The head above the view, the end below it, all in the box.
        const auto rect = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QVERIFY2(box.frame.contains(box.middleRect),
                 qPrintable(QStringLiteral("view %1 in box %2").arg(rect(box.middleRect), rect(box.frame))));
        if (!box.head.isEmpty())
            QVERIFY(box.headRect.bottom() <= box.middleRect.top() && box.frame.contains(box.headRect));
        if (!box.end.isEmpty())
            QVERIFY(box.endRect.top() >= box.middleRect.bottom() && box.frame.contains(box.endRect));
    }

    // A box whose text fits is Qt's own box, as it always was: the size a
    // plain message box takes for the text, no view.
    void fittingBoxStaysQtsOwn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << Text("配置文件不存在! ");
        QTest::newRow("three files") << ListText(3, true);
        QTest::newRow("long line") << Text(kHead) + QString(Text(kEnd)).repeated(6);
    }
    void fittingBoxStaysQtsOwn()
    {
        QFETCH(QString, text);
        QMessageBox plain(QMessageBox::Information, Text(kNoticeTitle), text, QMessageBox::Ok, m_window.get());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        const QSize qts = plain.size();
        plain.hide();
        FittedMessageBox fitted(QMessageBox::Information, Text(kNoticeTitle), text, QMessageBox::Ok, m_window.get());
        fitted.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fitted));
        QVERIFY(!fitted.scrolls());
        QCOMPARE(fitted.size(), qts);
        fitted.hide();
    }

    // A new style sheet or font while the box stands (Qt lays the box out
    // anew and sizes it to its text again): it still fits, its head, view
    // and end in the box; Enter still answers it, its button's.
    void scrollingBoxFitsAgainAfterAChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("style sheet") << "style sheet";
        QTest::newRow("font") << "font";
    }
    void scrollingBoxFitsAgainAfterAChange()
    {
        QFETCH(QString, change);
        const QString text = ListText(200, true);
        FittedMessageBox box(QMessageBox::Question, Text(kNoticeTitle), text, QMessageBox::NoButton, m_window.get());
        QAbstractButton *yes = box.addButton(Text("确定"), QMessageBox::AcceptRole);
        box.addButton(Text("取消"), QMessageBox::RejectRole);
        const QString sheet = qApp->styleSheet();
        // What the box showed after the change; then Enter.
        QRect frame, area;
        QList<QRect> parts;
        bool scrolled = false;
        int viewFont = 0;
        QTimer::singleShot(0, &box, [&] {
            if (QTest::qWaitForWindowExposed(&box) && box.scrolls()) {
                if (change == QLatin1String("style sheet"))
                    qApp->setStyleSheet(sheet + QStringLiteral("\nQWidget { font-size: 19px; }"));
                else
                    box.setFont(QFont(box.font().family(), 22));
                area = UsableArea(&box);
                // A window manager moves and sizes it when it can: looked
                // at once it stands inside the screen, or after a hang guard.
                WaitUntil([&] { return area.contains(FrameOnScreen(&box)); }, 20000);
                frame = FrameOnScreen(&box);
                scrolled = box.scrolls();
                viewFont = QFontInfo(box.middle()->font()).pixelSize();
                for (QWidget *part : {static_cast<QWidget *>(box.head()), static_cast<QWidget *>(box.middle()),
                                      static_cast<QWidget *>(box.end())})
                    parts << (part->isVisible() ? QRect(part->mapTo(&box, QPoint(0, 0)), part->size()) : QRect());
                SaveArtifact(&box, QStringLiteral("box_fit_after_%1_%2").arg(change, ScreenName()).replace(' ', '_'));
            }
            QTest::keyClick(&box, Qt::Key_Return);
        });
        box.exec();
        qApp->setStyleSheet(sheet);
        QVERIFY(scrolled);
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                      .arg(frame.width()).arg(frame.height())));
        // The new sheet took: the view reads in its font. (The sheet's
        // font wins over a font set on the box; that change makes Qt size
        // the box again all the same.)
        if (change == QLatin1String("style sheet"))
            QVERIFY2(viewFont >= 19, qPrintable(QString::number(viewFont)));
        QCOMPARE(parts.size(), 3);
        for (const QRect &part : parts)
            QVERIFY(!part.isEmpty() && QRect(QPoint(0, 0), frame.size()).contains(part));
        QCOMPARE(box.clickedButton(), yes);
        QCOMPARE(box.text(), text);
    }
};

QTEST_MAIN(BoxFitTest)
#include "boxfit_test.moc"
