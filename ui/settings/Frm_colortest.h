#pragma once
// The test-pattern dialog: eight buttons switch the processor's output to a
// pattern at once; closing the dialog switches the pattern off again.

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Frm_colortest;
}
class JxKYRController;
class QButtonGroup;
class QImageButton;
class WorkerOwner;

class Frm_colortest : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_colortest(JxKYRController *controller, QWidget *parent = nullptr);
    ~Frm_colortest() override;

    Ui::Frm_colortest *form() const { return ui.get(); }
    // The pattern buttons by id 0 to 7 (TestPattern - 1).
    QButtonGroup *patternGroup() const { return m_pGroup; }
    // Each pattern, and the pattern switched off at the close, is sent on
    // its worker.
    WorkerOwner *workerOwner() const { return m_pWorker; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void buttonGroupSlot(int id);

private:
    void initButtons();
    // Marks the button of the pattern id, none for -1.
    void showSelection(int id);
    // Writes pattern into the controller and sends it; a refusal is shown
    // with the text for what was asked, and the controller keeps the
    // pattern it had. then runs with the result once the processor has
    // answered (not when refused).
    bool sendPattern(uint16_t pattern, bool boxWithoutParent, const char *failure,
                     std::function<void(int)> then = nullptr);

    std::unique_ptr<Ui::Frm_colortest> ui;
    QImageButton *m_buttons[8] = {};
    QButtonGroup *m_pGroup = nullptr;
    JxKYRController *m_pController;
    WorkerOwner *m_pWorker = nullptr;
    // The pattern was switched off on the way to the close.
    bool m_bSwitchedOff = false;
    // The button of the pattern the processor last took; -1 for none.
    int m_nShownId = -1;
};
