/*
 * Supplies the default Qt implementations of the modal services, and one slot per service that
 * holds whichever implementation is current. Each free function forwards to its service's
 * current(), which returns the installed pointer or, when none is installed, a default built on
 * first use. install() swaps the pointer and returns the previous one, so a test can put it back.
 * The slot never deletes what it holds, so an installed service must outlive its installation.
 */
#include "ui/shell/UiServices.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

const char kNoticeTitle[] = "提示";

namespace {

// The box lives on the stack and blocks in exec() until the operator dismisses it.
class QtInformation final : public InformationService
{
public:
    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        box.exec();
    }
};

class QtConfirmation final : public ConfirmationService
{
public:
    // Both buttons are added with fixed labels rather than standard buttons. Only a click on the
    // accept button returns true. Escape, the title bar's close and the reject button all return
    // false.
    bool confirm(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QPushButton *yes = box.addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
        box.addButton(QString::fromUtf8("取消"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == yes;
    }
};

class QtChoice final : public ChoiceService
{
public:
    // Returns the index in buttons of the button that was clicked. If cancel is in range, Escape
    // and the title bar's close count as a click on that button; for example, buttons {A, B} with
    // cancel 1 and Escape pressed return 1. indexOf gives -1 for a click on no listed button.
    int choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
               int cancel) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QList<QAbstractButton *> added;
        for (const QString &label : buttons)
            added << box.addButton(label, QMessageBox::ActionRole);
        // Without an escape button a message box ignores Escape and its
        // title bar's close.
        if (cancel >= 0 && cancel < added.size())
            box.setEscapeButton(added.at(cancel));
        box.exec();
        return added.indexOf(box.clickedButton());
    }
};

// The extension of the first "*.ext" pattern of filter; empty when it has none.
QString FilterExtension(const QString &filter)
{
    // Only the first match counts, and it takes only letters, digits and underscores. "Data (*.abc
    // *.xyz)" gives "abc"; "*" or "*.*" has no match and gives an empty string.
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("\\*\\.([A-Za-z0-9_]+)")).match(filter);
    return found.hasMatch() ? found.captured(1) : QString();
}

class QtFilePicker final : public FilePickerService
{
public:
    QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override
    {
        // A dialog object is used here, where the open picker uses the static call, so that a
        // default suffix can be set. With filter "*.abc", a typed name "show" comes back as
        // "show.abc". An empty suffix leaves the typed name unchanged.
        QFileDialog dialog(parent, caption, directory, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(FilterExtension(filter));
        // A rejected dialog returns an empty string, which marks a cancel. value(0) also gives an
        // empty string when nothing is selected.
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    }
};

// current() keeps the installed pointer in a function-local static, which starts as null and is
// shared by every call for that Service. get() falls back to a Default that lives until the
// program exits, so install(nullptr) returns to it.
template <class Service, class Default>
struct Slot
{
    static Service *&current()
    {
        static Service *installed = nullptr;
        return installed;
    }
    static Service &get()
    {
        static Default fallback;
        Service *installed = current();
        return installed ? *installed : static_cast<Service &>(fallback);
    }
    static Service *install(Service *service)
    {
        // The returned pointer is not owned; the caller restores it with another install() when
        // done.
        Service *previous = current();
        current() = service;
        return previous;
    }
};

using InformationSlot = Slot<InformationService, QtInformation>;
using ConfirmationSlot = Slot<ConfirmationService, QtConfirmation>;
using ChoiceSlot = Slot<ChoiceService, QtChoice>;
using FilePickerSlot = Slot<FilePickerService, QtFilePicker>;

} // namespace

InformationService &InformationService::current() { return InformationSlot::get(); }
InformationService *InformationService::install(InformationService *s) { return InformationSlot::install(s); }
ConfirmationService &ConfirmationService::current() { return ConfirmationSlot::get(); }
ConfirmationService *ConfirmationService::install(ConfirmationService *s) { return ConfirmationSlot::install(s); }
ChoiceService &ChoiceService::current() { return ChoiceSlot::get(); }
ChoiceService *ChoiceService::install(ChoiceService *s) { return ChoiceSlot::install(s); }
FilePickerService &FilePickerService::current() { return FilePickerSlot::get(); }
FilePickerService *FilePickerService::install(FilePickerService *s) { return FilePickerSlot::install(s); }

void ShowInformation(QWidget *parent, const QString &text)
{
    ShowInformation(parent, QString::fromUtf8(kNoticeTitle), text);
}

void ShowInformation(QWidget *parent, const QString &title, const QString &text)
{
    InformationService::current().information(parent, title, text);
}

bool AskConfirmation(QWidget *parent, const QString &title, const QString &text)
{
    return ConfirmationService::current().confirm(parent, title, text);
}

int AskChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons, int cancel)
{
    return ChoiceService::current().choose(parent, title, text, buttons, cancel);
}

QString PickOpenFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return FilePickerService::current().openFileName(parent, caption, directory, filter);
}

QString PickSaveFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return FilePickerService::current().saveFileName(parent, caption, directory, filter);
}
