#pragma once
// The form for adding a scheduled task: four pages (user mode, window source,
// device output, timed-switching list), each with its repeat, date and time.
// Its apply and cancel buttons have no action; nothing is sent.

#include <QWidget>

#include <memory>

namespace Ui {
class Frm_jihua_add;
}
class QButtonGroup;

class Frm_jihua_add : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_jihua_add(QWidget *parent = nullptr);
    ~Frm_jihua_add() override;

    Ui::Frm_jihua_add *form() const { return ui.get(); }
    QButtonGroup *pageGroup() const { return m_pGroup; }

private slots:
    void on_btn_usermode_clicked();
    void on_btn_singalmode_clicked();
    void on_btn_deviceout_clicked();
    void on_btn_listtimer_clicked();

private:
    // The clicked page button becomes checkable and its page is shown.
    void showPage(int page);

    std::unique_ptr<Ui::Frm_jihua_add> ui;
    QButtonGroup *m_pGroup = nullptr;
};
