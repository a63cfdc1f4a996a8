#pragma once
// The fast source switch form: the switch state, a source to switch to, the
// current and the monitored source. It carries no behaviour of its own.

#include <QWidget>

#include <memory>

namespace Ui {
class Frm_fastchange;
}

class Frm_fastchange : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_fastchange(QWidget *parent = nullptr);
    ~Frm_fastchange() override;

    // A new form without parent, shown; it deletes itself when closed.
    static Frm_fastchange *open();

    Ui::Frm_fastchange *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::Frm_fastchange> ui;
};
