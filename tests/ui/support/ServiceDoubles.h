#pragma once
// Test doubles of the UI services: each installs itself for its lifetime,
// records what a window would have shown and answers at once with the answer
// the test chose, so no test waits on a modal box.

#include "ui/common/UiServices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct ShownBox
{
    QWidget *parent = nullptr;
    QString title;
    QString text;
};

class RecordingInformation final : public InformationService
{
public:
    RecordingInformation() : m_previous(InformationService::install(this)) {}
    ~RecordingInformation() override { InformationService::install(m_previous); }

    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        shown.append({parent, title, text});
        if (whenShown)
            whenShown(shown.back());
    }

    QStringList texts() const
    {
        QStringList result;
        for (const ShownBox &box : shown)
            result << box.text;
        return result;
    }

    QList<ShownBox> shown;
    // Called as each box is shown, while it would stand on the screen: a
    // test looks there at what the operator sees behind it.
    std::function<void(const ShownBox &)> whenShown;

private:
    InformationService *m_previous;
};

class RecordingConfirmation final : public ConfirmationService
{
public:
    explicit RecordingConfirmation(bool answer = true) : answer(answer), m_previous(ConfirmationService::install(this)) {}
    ~RecordingConfirmation() override { ConfirmationService::install(m_previous); }

    bool confirm(QWidget *parent, const QString &title, const QString &text) override
    {
        asked.append({parent, title, text});
        return answer;
    }

    bool answer;
    QList<ShownBox> asked;

private:
    ConfirmationService *m_previous;
};

// Answers each question with the next of the chosen answers (the last one
// again once they run out; -1, closed without an answer, when there are none).
class RecordingChoice final : public ChoiceService
{
public:
    explicit RecordingChoice(QList<int> answers = {}) : answers(answers), m_previous(ChoiceService::install(this)) {}
    ~RecordingChoice() override { ChoiceService::install(m_previous); }

    int choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
               int cancel) override
    {
        asked.append({parent, title, text});
        offered.append(buttons);
        cancels.append(cancel);
        const int index = asked.size() - 1;
        return answers.isEmpty() ? -1 : answers.at(qMin(index, answers.size() - 1));
    }

    QList<int> answers;
    QList<ShownBox> asked;
    QList<QStringList> offered;
    QList<int> cancels;   // the answer Escape would have given, per question

private:
    ChoiceService *m_previous;
};

// Answers every picker with the chosen path (empty: cancelled) and records
// the caption, directory and filter it was asked with.
class RecordingFilePicker final : public FilePickerService
{
public:
    struct Request
    {
        bool save = false;
        QString caption;
        QString directory;
        QString filter;
    };

    explicit RecordingFilePicker(const QString &answer = QString())
        : answer(answer), m_previous(FilePickerService::install(this))
    {
    }
    ~RecordingFilePicker() override { FilePickerService::install(m_previous); }

    QString openFileName(QWidget *, const QString &caption, const QString &directory, const QString &filter) override
    {
        requests.append({false, caption, directory, filter});
        return answer;
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &directory, const QString &filter) override
    {
        requests.append({true, caption, directory, filter});
        return answer;
    }

    QString answer;
    QList<Request> requests;

private:
    FilePickerService *m_previous;
};
