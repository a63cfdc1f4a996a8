/*
 * Implements the dialog services with Qt and the free functions that send each request to
 * whichever service is current. Each kind of service has a Slot holding an installed pointer and a
 * Qt default; current() returns the installed one, else the default. install() only swaps the
 * pointer and never deletes it, so an installed double must outlive its installation. The file
 * pickers are non-native QFileDialogs set up by SetUpFileDialog, which swaps in a delegate whose
 * size and date cells come from FileDialogCellText and widens those columns to fit their texts.
 */
#include "ui/common/UiServices.h"

#include "ui/common/FittedMessageBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

// Stored as UTF-8 bytes and decoded with fromUtf8 by ShowInformation. It has external linkage to
// match the extern declaration.
const char kNoticeTitle[] = "提示";

namespace {

class QtInformation final : public InformationService
{
public:
    void information(QWidget *parent, const QString &title, const QString &text) override
    {
        // The box lives on the stack and exec() blocks until it closes.
        FittedMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        box.exec();
    }
};

class QtConfirmation final : public ConfirmationService
{
public:
    bool confirm(QWidget *parent, const QString &title, const QString &text) override
    {
        // With a null withdrawal this is the same prompt with nothing able to close it early.
        return confirmWithdrawable(parent, title, text, nullptr);
    }
    bool confirmWithdrawable(QWidget *parent, const QString &title, const QString &text,
                             QuestionWithdrawal *withdrawal) override
    {
        FittedMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        // Custom buttons give labels in the interface's language. Only yes is kept, to compare
        // with the clicked button.
        QPushButton *yes = box.addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
        box.addButton(QString::fromUtf8("取消"), QMessageBox::RejectRole);
        if (withdrawal) {
            // A question withdrawn before it is shown answers false without opening a box.
            if (withdrawal->isWithdrawn())
                return false;
            // The box is the receiver, so the connection ends when the box is destroyed.
            QObject::connect(withdrawal, &QuestionWithdrawal::withdrawn, &box, &QDialog::reject);
        }
        box.exec();
        // A withdrawal during exec() makes the answer false even when 确定 was the button clicked.
        return box.clickedButton() == yes && !(withdrawal && withdrawal->isWithdrawn());
    }
};

class QtChoice final : public ChoiceService
{
public:
    int choose(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
               int cancel) override
    {
        FittedMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        // Buttons are added in the order of buttons, so an index into added is an index into
        // buttons.
        QList<QAbstractButton *> added;
        for (const QString &label : buttons)
            added << box.addButton(label, QMessageBox::ActionRole);
        // Without an escape button a message box ignores Escape and its
        // title bar's close.
        if (cancel >= 0 && cancel < added.size())
            box.setEscapeButton(added.at(cancel));
        box.exec();
        // indexOf gives -1 when clickedButton() is null or not one of added.
        return added.indexOf(box.clickedButton());
    }
};

// The extension of the first "*.ext" pattern of filter; empty when it has none.
QString FilterExtension(const QString &filter)
{
    // Only the first match counts, and only letters, digits and underscores: "Images (*.png
    // *.jpg)" gives "png", while "All (*)" gives an empty string.
    const QRegularExpressionMatch found =
        QRegularExpression(QStringLiteral("\\*\\.([A-Za-z0-9_]+)")).match(filter);
    return found.hasMatch() ? found.captured(1) : QString();
}

// The columns of the file dialog's detail view that Qt fills in the
// system's locale (which follows LANG), shown in the interface's: sizes with
// its numbers, times as the program writes them everywhere else.
class InterfaceLocaleColumns final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the text is replaced after the base setup, so icon, alignment and colours stay
        // Qt's.
        option->text = FileDialogCellText(index);
    }
};

class QtFilePicker final : public FilePickerService
{
public:
    QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override
    {
        QFileDialog dialog(parent, caption, directory, filter);
        SetUpFileDialog(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // value(0) is an empty string when nothing was selected, which matches the cancelled
        // convention.
        return dialog.selectedFiles().value(0);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override
    {
        QFileDialog dialog(parent, caption, directory, filter);
        SetUpFileDialog(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // An empty extension sets no default suffix, so typed names are kept as they are.
        dialog.setDefaultSuffix(FilterExtension(filter));
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    }
};

// Each instantiation has its own installed pointer and its own default instance.
template <class Service, class Default>
struct Slot
{
    static Service *&current()
    {
        // This is a function-local static, so it is null before the first install with no
        // dependence on static initialisation order.
        static Service *installed = nullptr;
        return installed;
    }
    static Service &get()
    {
        // The default is built on the first get(), whether or not a service is installed.
        static Default fallback;
        Service *installed = current();
        return installed ? *installed : static_cast<Service &>(fallback);
    }
    static Service *install(Service *service)
    {
        Service *previous = current();
        current() = service;
        // The previous service is returned so the caller can restore it. Installing null makes
        // get() fall back to the default.
        return previous;
    }
};

using InformationSlot = Slot<InformationService, QtInformation>;
using ConfirmationSlot = Slot<ConfirmationService, QtConfirmation>;
using ChoiceSlot = Slot<ChoiceService, QtChoice>;
using FilePickerSlot = Slot<FilePickerService, QtFilePicker>;

} // namespace

QString FileDialogCellText(const QModelIndex &index)
{
    const auto *model = qobject_cast<const QFileSystemModel *>(index.model());
    // Cells of any other model show their display text unchanged.
    if (!model)
        return index.data().toString();
    // The default QLocale is the one set by QLocale::setDefault, else the system's.
    const QLocale locale;
    // Directories keep the model's own text in the size column.
    if (index.column() == kFileSizeColumn && !model->isDir(index))
        return locale.formattedDataSize(model->size(index));
    if (index.column() == kFileDateColumn)
        return locale.toString(model->lastModified(index), QString::fromLatin1(kFileDateFormat));
    return index.data().toString();
}

void SetUpFileDialog(QFileDialog &dialog)
{
    // A native dialog would have no Qt child views, and the lookup below would find nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    // Without a child named treeView the dialog keeps Qt's delegates and column widths.
    if (!view)
        return;
    // One delegate parented to the view serves both columns and is deleted with the view.
    auto *columns = new InterfaceLocaleColumns(view);
    view->setItemDelegateForColumn(kFileSizeColumn, columns);
    view->setItemDelegateForColumn(kFileDateColumn, columns);
    // Qt sizes the columns for its default font and for English samples
    // before the style sheet's font is known: each gets at least the room of
    // its title and of the widest text it shows in this font, and the name
    // column takes what is left of the view's width, so the last column ends
    // inside the view however narrow the dialog.
    view->ensurePolished();
    QHeaderView *header = view->header();
    header->ensurePolished();
    header->setStretchLastSection(false);
    // Column 0 stretches instead of the last, so the name column absorbs any width change.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // The style sheet frames every QFrame, the header too: its titles get
    // their height on top of that frame.
    const QMargins frame = header->contentsMargins();
    // Example: a size hint of 24 with frame margins of 1 and 1 gives a minimum height of 26.
    header->setMinimumHeight(header->sizeHint().height() + frame.top() + frame.bottom());
    const QFontMetrics metrics(view->font());
    const QLocale locale;
    // The program's own files have the longest extension it names ("jxvppr").
    const QString widest[] = {
        QString(),
        locale.formattedDataSize(qint64(999) << 30),
        QCoreApplication::translate("QFileDialog", "%1 File").arg(QStringLiteral("jxvppr")),
        locale.toString(QDateTime(QDate(2088, 12, 28), QTime(20, 28)), QString::fromLatin1(kFileDateFormat)),
    };
    // The item's own margins on both sides, and the room of the sort arrow.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 8;
    // Only the size, type and date columns are measured.
    for (int column = kFileSizeColumn; column <= kFileDateColumn; ++column) {
        const int text = metrics.horizontalAdvance(widest[column]) + margins;
        const int wanted = std::max(text, header->sectionSizeHint(column));
        if (header->sectionSize(column) < wanted)
            header->resizeSection(column, wanted);
    }
}

void QuestionWithdrawal::withdraw()
{
    // A repeated withdraw() emits nothing, so listeners see at most one withdrawn().
    if (m_bWithdrawn)
        return;
    // The flag is set before the signal, so a slot calling isWithdrawn() already sees true.
    m_bWithdrawn = true;
    emit withdrawn();
}

// Each pair forwards to its own Slot, so installing one kind of service leaves the others alone.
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
    // Equivalent to passing the decoded kNoticeTitle as the title.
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

bool AskConfirmation(QWidget *parent, const QString &title, const QString &text, QuestionWithdrawal *withdrawal)
{
    return ConfirmationService::current().confirmWithdrawable(parent, title, text, withdrawal);
}

int AskChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons, int cancel)
{
    // A cancel of -1 (the default) means Escape and closing the box do nothing until a button is
    // pressed.
    return ChoiceService::current().choose(parent, title, text, buttons, cancel);
}

QString PickOpenFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return FilePickerService::current().openFileName(parent, caption, directory, filter);
}

QString PickSaveFile(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    // The default suffix is applied inside the picker, so an installed double must add any
    // extension itself.
    return FilePickerService::current().saveFileName(parent, caption, directory, filter);
}
