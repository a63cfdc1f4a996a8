#pragma once
// Asks the operator before the layout editor arranges its windows anew.

#include <QWidget>

namespace Ui {
class WinReset;
}

class WinReset : public QWidget
{
    Q_OBJECT

public:
    explicit WinReset(QWidget *parent = nullptr);
    ~WinReset() override;

    Ui::WinReset *form() const { return ui; }

signals:
    void ResetWindowLayout();

public slots:
    void on_pushButton_save_clicked();
    void on_pushButton_cancel_clicked();

private:
    Ui::WinReset *ui;
};
