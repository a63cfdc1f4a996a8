#pragma once
// The test-pattern dialog: eight buttons switch the processor's output to a
// pattern at once; closing the dialog switches the pattern off again.

#include <QWidget>

#include <memory>

namespace Ui {
class Frm_colortest;
}
class JxKYRController;
class QButtonGroup;
class QImageButton;

class Frm_colortest : public QWidget
{
    Q_OBJECT

public:
    explicit Frm_colortest(JxKYRController *controller, QWidget *parent = nullptr);
    ~Frm_colortest() override;

    Ui::Frm_colortest *form() const { return ui.get(); }
    // The pattern buttons by id 0 to 7 (TestPattern - 1).
    QButtonGroup *patternGroup() const { return m_pGroup; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void buttonGroupSlot(int id);

private:
    void initButtons();
    // Writes pattern into the controller and sends it; a refusal is shown
    // with the text for what was asked.
    void sendPattern(uint16_t pattern, QWidget *boxParent, const char *failure);

    std::unique_ptr<Ui::Frm_colortest> ui;
    QImageButton *m_buttons[8] = {};
    QButtonGroup *m_pGroup = nullptr;
    JxKYRController *m_pController;
};
