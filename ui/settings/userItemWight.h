#pragma once
// One row of the user-mode preview's list: the 1-based number on a blue
// square and the user mode's name.

#include <QString>
#include <QWidget>

namespace Ui {
class userItemWight;
}

class userItemWight : public QWidget
{
    Q_OBJECT

public:
    explicit userItemWight(QWidget *parent = nullptr);
    ~userItemWight() override;

    void setNum(int number);
    void setText(QString name);

    Ui::userItemWight *form() const { return ui; }

private:
    Ui::userItemWight *ui;
};
