#pragma once
// The dialog in which the operator types a new name for a window, a source, a
// crop or a user mode. It knows nothing of the item: the caller gives the
// current name (setName) and learns the outcome from exactly one signal per
// close - renameFinished with the new text when it differs from the given
// name, renameClose otherwise. Enter confirms; Escape cancels, like 取消, and
// never applies the typed text. The dialog deletes itself when it closes.

#include <QDialog>
#include <QString>

namespace Ui {
class RenameDialog;
}

class QCloseEvent;

class RenameDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RenameDialog(QWidget *parent = nullptr);
    ~RenameDialog() override;

    // Keeps name as the given name and shows it in the line edit. Call it
    // once, before showing the dialog.
    void setName(const QString &name);

    Ui::RenameDialog *form() const { return ui; }

signals:
    void renameFinished(QString name);
    void renameClose();

private slots:
    void on_pushButton_cancel_clicked();
    void on_pushButton_confirm_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape: as 取消, the typed text is dropped.
    void reject() override;

private:
    // Emits the signal for the line edit's text, once per close.
    void reportText();

    Ui::RenameDialog *ui;
    QString m_strName;
    bool m_bReported = false;
};
