#pragma once
// The device-list popup: a frameless popup holding an empty scroll area. It
// closes when the operator clicks elsewhere and is kept for the next showing.

#include <QDialog>

namespace Ui {
class dig_deviceslist;
}

class dig_deviceslist : public QDialog
{
    Q_OBJECT

public:
    explicit dig_deviceslist(QWidget *parent = nullptr);
    ~dig_deviceslist() override;

    Ui::dig_deviceslist *form() const { return ui; }

private:
    Ui::dig_deviceslist *ui;
};
