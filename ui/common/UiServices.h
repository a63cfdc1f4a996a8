#pragma once
// The modal questions the windows ask the operator, behind small replaceable
// services: information boxes, confirmation prompts and the open/save file
// pickers. Every window asks through these, so a test installs a double that
// records what would have been shown and answers at once, and no test blocks
// on a modal box.
//
// Each service has one current implementation (the Qt one by default);
// install() replaces it and returns the one it replaced, install(nullptr)
// brings back the default.

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// A question the program takes back while it is open, because what it asks
// about was settled without the operator (the operation it offers to stop
// has ended). withdraw() closes it; the question then answers no, as 取消
// would.
class QuestionWithdrawal : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    void withdraw();
    bool isWithdrawn() const { return m_bWithdrawn; }

signals:
    void withdrawn();

private:
    bool m_bWithdrawn = false;
};

// An information box with one OK button ("提示" is the usual title).
class InformationService
{
public:
    virtual ~InformationService() = default;
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;

    static InformationService &current();
    static InformationService *install(InformationService *service);
};

// A question with 确定 and 取消; true when the operator confirmed.
class ConfirmationService
{
public:
    virtual ~ConfirmationService() = default;
    virtual bool confirm(QWidget *parent, const QString &title, const QString &text) = 0;
    // The same question, which the program may withdraw while it is open
    // (withdrawal may be null). A service that answers at once has nothing
    // open that could be withdrawn: by default it is asked as confirm.
    virtual bool confirmWithdrawable(QWidget *parent, const QString &title, const QString &text,
                                     QuestionWithdrawal *withdrawal)
    {
        (void)withdrawal;
        return confirm(parent, title, text);
    }

    static ConfirmationService &current();
    static ConfirmationService *install(ConfirmationService *service);
};

// A question with several answers (button texts in order): the index of the
// button pressed, -1 when the box was closed without an answer. cancel is
// the answer that Escape and the box's own close give (its button is the
// box's escape button); -1: none, the box waits for a button.
class ChoiceService
{
public:
    virtual ~ChoiceService() = default;
    virtual int choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
                       int cancel) = 0;

    static ChoiceService &current();
    static ChoiceService *install(ChoiceService *service);
};

// The file pickers; an empty path means the operator cancelled.
class FilePickerService
{
public:
    virtual ~FilePickerService() = default;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;

    static FilePickerService &current();
    static FilePickerService *install(FilePickerService *service);
};

// The usual notice: an information box titled "提示".
void ShowInformation(QWidget *parent, const QString &text);
void ShowInformation(QWidget *parent, const QString &title, const QString &text);
bool AskConfirmation(QWidget *parent, const QString &title, const QString &text);
// A confirmation that withdrawal closes if it is withdrawn while open: false then.
bool AskConfirmation(QWidget *parent, const QString &title, const QString &text, QuestionWithdrawal *withdrawal);
int AskChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
              int cancel = -1);
QString PickOpenFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
// The name typed without an extension gets the first one the filter
// offers ("Project File(*.jxvpct)": ".jxvpct"), before the picker asks about
// replacing a file of that name, so what is saved is found again by the
// same filter when it is opened.
QString PickSaveFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter);

// Every file dialog of the program is Qt's own, set up by this: it speaks
// the interface's language (Qt's translation) and shows sizes and times in
// the interface's locale (kFileDateFormat), whatever the desktop's own file
// dialog or LANG would show; its columns fit their titles and texts in the
// program's font.
class QFileDialog;
class QModelIndex;
void SetUpFileDialog(QFileDialog &dialog);
// The text such a dialog shows in a cell of its detail view.
QString FileDialogCellText(const QModelIndex &index);
// The detail view's columns that show numbers and times, and how a
// modification time reads.
constexpr int kFileSizeColumn = 1;
constexpr int kFileDateColumn = 3;
constexpr const char *kFileDateFormat = "yyyy/MM/dd HH:mm";

// The title of every notice.
extern const char kNoticeTitle[];
