#pragma once
// The demo-mode form: a device field, a list and two buttons, without
// behaviour of its own beyond 取消, which closes it. Made anew at every opening, it deletes itself when
// closed.

#include <QWidget>

namespace Ui {
class Frm_demomode;
}

class Frm_demomode : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_demomode(QWidget *parent = nullptr);
    ~Frm_demomode() override;

    Ui::Frm_demomode *form() const { return ui; }

private:
    Ui::Frm_demomode *ui;
};
