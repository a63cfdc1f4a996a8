/*
 * While ask waits on the confirmation, m_pQuestion points to a withdrawal on ask's stack, and
 * deliver queues steps instead of running them. Afterwards the queue is drained through the event
 * loop.
 */
#include "ui/workers/CloseQuestion.h"

#include "ui/common/UiServices.h"
#include "ui/texts/OperationTexts.h"

CloseQuestion::Answer CloseQuestion::ask(QWidget *window, const QString &question)
{
    QuestionWithdrawal withdrawal;
    m_pQuestion = &withdrawal;
    const bool stop = AskConfirmation(window, QString::fromUtf8(kNoticeTitle), question, &withdrawal);
    m_pQuestion = nullptr;
    // Results that came meanwhile are handled once this close has returned.
    if (!m_postponed.empty())
        QMetaObject::invokeMethod(this, [this] { runPostponed(); }, Qt::QueuedConnection);
    if (withdrawal.isWithdrawn())
        return Answer::Withdrawn;
    return stop ? Answer::Stop : Answer::GoOn;
}

void CloseQuestion::deliver(std::function<void()> step, bool last)
{
    if (!m_pQuestion) {
        step();
        return;
    }
    m_postponed.push_back(std::move(step));
    if (last)
        m_pQuestion->withdraw();
}

void CloseQuestion::runPostponed()
{
    std::vector<std::function<void()>> steps;
    // Swapped out before running, so a step that reopens the question or delivers more starts a
    // fresh queue instead of growing the one being iterated.
    steps.swap(m_postponed);
    for (const std::function<void()> &step : steps)
        step();
}
