#pragma once
// The question a window asks when it is closed while its operation runs
// (stop it and close?), and the result steps that wait for it.
//
// A result step may close its window (a save that closes it on success); a
// close made inside the close that asks would be refused. So while the
// question is open a result step waits, and runs once that close has
// returned, as it would have without the question. The last result the
// window waits for withdraws the question: the end decides, not the answer.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;
class QuestionWithdrawal;

class CloseQuestion : public QObject
{
    Q_OBJECT

public:
    explicit CloseQuestion(QObject *parent) : QObject(parent) {}

    enum class Answer {
        Stop,        // 确定: stop the operation, then close
        GoOn,        // 取消: the operation goes on, the window stays
        Withdrawn,   // the operation ended while the question was open
    };
    // Asks question over window (确定 and 取消). The result steps that
    // arrived meanwhile run once the caller has returned.
    Answer ask(QWidget *window, const QString &question);
    bool isOpen() const { return m_pQuestion != nullptr; }
    // Runs step now, or, while the question is open, once it has been
    // answered and its close has returned; last (nothing else of the window
    // runs) withdraws the question.
    void deliver(std::function<void()> step, bool last);

private:
    void runPostponed();

    QuestionWithdrawal *m_pQuestion = nullptr;
    std::vector<std::function<void()>> m_postponed;
};
