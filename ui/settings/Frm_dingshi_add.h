#pragma once
// The form for adding one entry to a timed-switching list: content, source
// and interval. Its apply and cancel buttons have no action.

#include <QWidget>

#include <memory>

namespace Ui {
class Frm_dingshi_add;
}

class Frm_dingshi_add : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_dingshi_add(QWidget *parent = nullptr);
    ~Frm_dingshi_add() override;

    Ui::Frm_dingshi_add *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Frm_dingshi_add> ui;
};
