#pragma once
// The question before a destructive action: factory reset (the default text),
// overwriting a stored user mode or clearing all user modes (setTipText). It
// reports the answer and closes; the asker connects to both signals before
// showing it (it deletes itself on close). Closing it by its frame emits
// neither signal.

#include <QDialog>

namespace Ui {
class Dig_tip_notnull;
}

class Dig_tip_notnull : public QDialog
{
    Q_OBJECT

public:
    explicit Dig_tip_notnull(QWidget *parent = nullptr);
    ~Dig_tip_notnull() override;

    // true: "确定清空所有用户模式？"; false: the overwrite warning.
    void setTipText(bool clearAll);
    // Any other question.
    void setQuestion(const QString &text);

    Ui::Dig_tip_notnull *form() const { return ui; }

signals:
    void comfire();
    void cancel();

private slots:
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();

private:
    Ui::Dig_tip_notnull *ui;
};
