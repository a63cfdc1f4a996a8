#pragma once
// The program's own question box (a QMessageBox with a given text), watched
// while a test lets the operation it asks about end under it: the watch
// logs when the box shows and when it goes, runs onShown as it shows (where
// the test lets a held answer go), and notices go into the same log
// (NoticeLog), so a test reads in one list what the operator saw in which
// order. Should the box still show after guardMs (a hang guard: nobody took
// it back), the watch answers it 取消 itself, logs that and fails the test
// with the question's text; leftOpen() tells a wait to stop waiting.

#include "ui/common/UiServices.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace uitest {

// Counts the Hide events of the object it filters, so a test sees a window
// hide as often as it closes.
class HideCount : public QObject
{
public:
    explicit HideCount(int &hidden) : m_hidden(hidden) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_hidden += event->type() == QEvent::Hide ? 1 : 0;
        return false;
    }

private:
    int &m_hidden;
};

class QuestionWatch : public QObject
{
public:
    static QString shownEntry() { return QStringLiteral("question shown"); }
    static QString goneEntry() { return QStringLiteral("question gone"); }
    static QString guardEntry() { return QStringLiteral("question left open"); }

    QuestionWatch(QString text, QStringList &log, std::function<void()> onShown, int guardMs)
        : m_text(std::move(text)), m_log(log), m_onShown(std::move(onShown)), m_guardMs(guardMs)
    {
        qApp->installEventFilter(this);
    }
    ~QuestionWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || box->text() != m_text)
            return false;
        if (event->type() == QEvent::Show && !m_box) {
            m_box = box;
            m_log << shownEntry();
            QPointer<QMessageBox> guarded(box);
            QTimer::singleShot(m_guardMs, box, [this, guarded] {
                if (!guarded || !guarded->isVisible())
                    return;
                m_log << guardEntry();
                m_leftOpen = true;
                QTest::qFail(qPrintable(QStringLiteral("the question \"%1\" was still open after %2 ms: nothing took it "
                                                       "back, the watch answered it 取消")
                                            .arg(m_text)
                                            .arg(m_guardMs)),
                             __FILE__, __LINE__);
                guarded->reject();
            });
            if (m_onShown)
                m_onShown();
        } else if (event->type() == QEvent::Hide && box == m_box) {
            m_log << goneEntry();
            m_box = nullptr;
        }
        return false;
    }

    // The guard had to answer the question.
    bool leftOpen() const { return m_leftOpen; }

private:
    QString m_text;
    QStringList &m_log;
    std::function<void()> m_onShown;
    int m_guardMs;
    QPointer<QMessageBox> m_box;
    bool m_leftOpen = false;
};

// Notices answered at once and written into the log a QuestionWatch keeps.
class NoticeLog final : public InformationService
{
public:
    explicit NoticeLog(QStringList &log) : m_log(log), m_previous(InformationService::install(this)) {}
    ~NoticeLog() override { InformationService::install(m_previous); }

    void information(QWidget *, const QString &, const QString &text) override { m_log << text; }

private:
    QStringList &m_log;
    InformationService *m_previous;
};

} // namespace uitest
