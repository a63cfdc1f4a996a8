#pragma once
// The scheduled-task and timed-switching page: the task table on one page,
// the timed-switching lists and their entries on the other. The processors
// this program reaches offer neither, so both stay empty and say so; nothing
// is read from or sent to the processor.

#include "ui/settings/Frm_dingshi_add.h"
#include "ui/settings/Frm_jihua_add.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class Frm_jihuadingshi;
}
class QButtonGroup;

class Frm_jihuadingshi : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_jihuadingshi(QWidget *parent = nullptr);
    ~Frm_jihuadingshi() override;

    Ui::Frm_jihuadingshi *form() const { return ui.get(); }
    QButtonGroup *pageGroup() const { return m_pGroup; }
    // The add forms opened last; null once they are closed.
    Frm_jihua_add *lastTaskForm() const { return m_pTaskForm; }
    Frm_dingshi_add *lastEntryForm() const { return m_pEntryForm; }

private slots:
    void on_pushButton_4_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void onGroupMemberClicked(int num);
    void on_pushButton_3_clicked();

private:
    void initTaskTable();
    void initTimerTable();
    void initTimerList();
    void initPageDecorations();
    // What a read-back or apply can show: the empty table under its notice.
    void showUnsupported();

    std::unique_ptr<Ui::Frm_jihuadingshi> ui;
    QButtonGroup *m_pGroup = nullptr;
    QPointer<Frm_jihua_add> m_pTaskForm;
    QPointer<Frm_dingshi_add> m_pEntryForm;
};
