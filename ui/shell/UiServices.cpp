#include "ui/shell/UiServices.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

const char kNoticeTitle[] = "提示";

namespace {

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
    bool confirm(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QPushButton *yes = box.addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
        box.addButton(QString::fromUtf8("取消"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == yes;
    }
};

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
        return QFileDialog::getSaveFileName(parent, caption, directory, filter);
    }
};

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
        Service *previous = current();
        current() = service;
        return previous;
    }
};

using InformationSlot = Slot<InformationService, QtInformation>;
using ConfirmationSlot = Slot<ConfirmationService, QtConfirmation>;
using FilePickerSlot = Slot<FilePickerService, QtFilePicker>;

} // namespace

InformationService &InformationService::current() { return InformationSlot::get(); }
InformationService *InformationService::install(InformationService *s) { return InformationSlot::install(s); }
ConfirmationService &ConfirmationService::current() { return ConfirmationSlot::get(); }
ConfirmationService *ConfirmationService::install(ConfirmationService *s) { return ConfirmationSlot::install(s); }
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

QString PickOpenFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return FilePickerService::current().openFileName(parent, caption, directory, filter);
}

QString PickSaveFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return FilePickerService::current().saveFileName(parent, caption, directory, filter);
}
