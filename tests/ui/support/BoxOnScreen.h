#pragma once
// A message box of the program as the operator meets it on a screen: where
// it stands once the window system shows it (its frame, its screen's usable
// area, its head, view, end and buttons), a picture of it, and its answer
// given by a click at the button's place - on an X server a click of the X
// server's own pointer (XTest, through xdotool), not an event handed to the
// widget, so a button outside the screen or under something else is missed
// as the operator would miss it.
//
// On an X server under a window manager (tests/ui/on-xvfb.sh --wm) the box
// is looked at once the manager has framed it and it stands still.

#include "ui/common/FittedMessageBox.h"
#include "ui/support/Artifacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMargins>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace uitest {

// The window manager on-xvfb.sh started on this display; empty: none.
inline QString WindowManager()
{
    return OnXServer() ? qEnvironmentVariable("KYR_WINDOW_MANAGER") : QString();
}

// "1366x768" on an X server, "offscreen" elsewhere: for the pictures' names.
inline QString ScreenName()
{
    if (!OnXServer())
        return QGuiApplication::platformName();
    const QSize size = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2%3")
        .arg(size.width())
        .arg(size.height())
        .arg(WindowManager().isEmpty() ? QString() : QLatin1Char('_') + WindowManager());
}

// A click of the X server's pointer at global (screen pixels); false, with
// why, where it could not be given.
inline bool ClickThroughX(const QPoint &global, QString *why)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) {
        *why = QStringLiteral("xdotool is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    // A busy X server may turn a new client away: asked again, a few times.
    for (int attempt = 1;; ++attempt) {
        QProcess click;
        click.start(xdotool, {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                              QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
        // A hang guard: it takes milliseconds.
        if (click.waitForFinished(60000) && click.exitStatus() == QProcess::NormalExit && click.exitCode() == 0)
            return true;
        *why = QStringLiteral("xdotool failed: ") + QString::fromLocal8Bit(click.readAllStandardError());
        click.kill();
        click.waitForFinished();
        if (attempt == 5)
            return false;
        QThread::msleep(200);
    }
}

// The margins of window's frame as the window manager states them on it
// (_NET_FRAME_EXTENTS, read through xprop); null where it states none.
inline QMargins StatedFrameExtents(const QWidget *window)
{
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty())
        return QMargins();
    QProcess read;
    read.start(xprop, {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
    // A hang guard: it takes milliseconds.
    if (!read.waitForFinished(60000)) {
        read.kill();
        read.waitForFinished();
        return QMargins();
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 1": left, right, top, bottom.
    const QByteArray out = read.readAllStandardOutput();
    const int equals = out.indexOf('=');
    const QList<QByteArray> sides = out.mid(equals + 1).split(',');
    if (equals < 0 || sides.size() != 4)
        return QMargins();
    return QMargins(sides[0].trimmed().toInt(), sides[2].trimmed().toInt(), sides[1].trimmed().toInt(),
                    sides[3].trimmed().toInt());
}

// Where a top-level window's frame stands, global. Qt reads a frame's
// margins once, when the window manager takes the window in; read while
// the manager is still sizing its frame they come out negative, and stay
// so (a frame smaller than its window): then the manager's own statement.
inline QRect FrameOnScreen(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    if (!OnXServer() || frame.contains(window->geometry()))
        return frame;
    const QMargins stated = StatedFrameExtents(window);
    const QRect standing = stated.isNull() ? frame : window->geometry().marginsAdded(stated);
    qInfo("Qt's frame %d,%d %dx%d of a window at %d,%d %dx%d; the window manager states %d,%d %dx%d", frame.x(),
          frame.y(), frame.width(), frame.height(), window->geometry().x(), window->geometry().y(),
          window->geometry().width(), window->geometry().height(), standing.x(), standing.y(), standing.width(),
          standing.height());
    return standing;
}

// What a test saw of a box.
struct SeenBox
{
    QString text;
    QRect frame;   // global, the window manager's frame included
    QRect area;    // the usable area of its screen
    bool scrolls = false;
    QString head, middle, end;            // the parts' texts, where the box scrolls
    QRect headRect, middleRect, endRect;  // global, where shown
    QRect button;                         // the button clicked, global
    int scrollRange = 0;                  // the view's scroll range, in its steps
};

// Where a child of a box stands on the screen; empty when it is not shown.
inline QRect GlobalRect(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return QRect();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Watches for the program's next message box, looks at it once it stands
// on the screen (SeenBox; a picture named artifact, and on an X server the
// whole screen as artifact_screen), then clicks its button of text answer
// (empty: its first button, for a box that has one).
// A box the click did not close is closed after the guard, and the test
// fails naming it.
class BoxClicker : public QObject
{
public:
    BoxClicker(QString answer, QString artifact) : m_answer(std::move(answer)), m_artifact(std::move(artifact))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { look(); });
        m_poll.start(10);
    }

    // Looks no more (the boxes after are another's to answer).
    void stop() { m_poll.stop(); }

    int seen = 0;   // boxes looked at
    SeenBox box;    // the first of them
    QString failure;

private:
    void look()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *shown = qobject_cast<QMessageBox *>(top);
            if (!shown || !shown->isVisible() || !shown->windowHandle() || !shown->windowHandle()->isExposed())
                continue;
            if (shown == m_clicked) {
                // Clicked: it must go.
                if (++m_pollsSinceClick * 10 > 20000 && failure.isEmpty()) {
                    failure = QStringLiteral("the box stood on after a click at %1,%2 on its button \"%3\"")
                                  .arg(box.button.center().x())
                                  .arg(box.button.center().y())
                                  .arg(m_answer);
                    shown->reject();
                }
                return;
            }
            if (!settled(shown))
                return;
            ++seen;
            if (seen == 1)
                record(shown);
            answer(shown);
            return;
        }
    }

    // Under a window manager: framed, and where it stood for a while (the
    // manager answers the program's moves and sizes when it gets to them).
    bool settled(QMessageBox *shown)
    {
        if (WindowManager().isEmpty())
            return true;
        const QRect frame = FrameOnScreen(shown);
        const bool framed = !shown->windowHandle()->frameMargins().isNull();
        if (!framed || shown != m_settling || frame != m_lastFrame) {
            m_settling = shown;
            m_lastFrame = frame;
            m_still.start();
            return false;
        }
        return m_still.elapsed() >= 300;
    }

    void record(QMessageBox *shown)
    {
        // The parts where the box's last size puts them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        box.text = shown->text();
        box.frame = FrameOnScreen(shown);
        box.area = shown->screen()->availableGeometry();
        if (auto *fitted = dynamic_cast<FittedMessageBox *>(shown); fitted && fitted->scrolls()) {
            box.scrolls = true;
            box.head = fitted->head() ? fitted->head()->text() : QString();
            box.end = fitted->end() ? fitted->end()->text() : QString();
            box.middle = fitted->middle()->toPlainText();
            box.headRect = GlobalRect(fitted->head());
            box.middleRect = GlobalRect(fitted->middle());
            box.endRect = GlobalRect(fitted->end());
            box.scrollRange = fitted->middle()->verticalScrollBar()->maximum();
        }
        SaveArtifact(shown, m_artifact);
        if (OnXServer())
            shown->screen()->grabWindow(0).save(ArtifactPath(m_artifact + QStringLiteral("_screen")));
    }

    void answer(QMessageBox *shown)
    {
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : shown->buttons())
            if (candidate->text() == m_answer || (m_answer.isEmpty() && !button))
                button = candidate;
        if (!button) {
            failure = QStringLiteral("the box has no button \"%1\"").arg(m_answer);
            shown->reject();
            return;
        }
        const QRect rect = GlobalRect(button);
        if (seen == 1)
            box.button = rect;
        m_clicked = shown;
        m_pollsSinceClick = 0;
        if (!OnXServer()) {
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            return;
        }
        QString why;
        if (!ClickThroughX(rect.center(), &why)) {
            failure = why;
            shown->reject();
        }
    }

    QString m_answer;
    QString m_artifact;
    QTimer m_poll;
    QPointer<QMessageBox> m_clicked;
    int m_pollsSinceClick = 0;
    QPointer<QMessageBox> m_settling;
    QRect m_lastFrame;
    QElapsedTimer m_still;
};

// Where a seen box does not stand wholly on the screen with what must be in
// sight: empty where it does.
inline QString OffScreen(const SeenBox &box)
{
    QStringList off;
    const auto inside = [&](const char *what, const QRect &rect) {
        if (!rect.isEmpty() && !box.area.contains(rect))
            off << QStringLiteral("%1 %2,%3 %4x%5 outside the screen's room %6,%7 %8x%9")
                       .arg(QLatin1String(what))
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height())
                       .arg(box.area.x())
                       .arg(box.area.y())
                       .arg(box.area.width())
                       .arg(box.area.height());
    };
    inside("box", box.frame);
    inside("head", box.headRect);
    inside("end", box.endRect);
    inside("button", box.button);
    if (box.button.isEmpty())
        off << QStringLiteral("no button seen");
    return off.join(QStringLiteral("; "));
}

} // namespace uitest
