#pragma once
// The processor's picture: brightness, sharpness, contrast, saturation,
// dynamic contrast, the colour-temperature type and, for the custom type, the
// red, green and blue gains. The main window opens it from the info bar's
// picture-quality button.
//
// Every change is sent to the processor a commit delay (CommitDelay.h) after
// it; a further change while one waits sends everything pending at once and
// restarts the wait. The colour-temperature type is sent at once. Closing
// the dialog sends what is still pending. Values the model does not offer
// (maximum 0) are not shown.
//
// The sends run on a worker, one after another, while the dialog stays
// usable and its status line shows what is being sent; the controller's
// CurrentMode takes a value when its send's turn comes, and keeps it
// whatever the processor answers. Values changed again while their send
// still waits go out once, with the last value. A close leaves the screen
// at once; the dialog stays alive, hidden, until its sends have been
// answered (PopupSends::deleteWhenSettled). The restore of the defaults
// runs on the worker with the dialog disabled.

#include <QWidget>

#include <cstdint>
#include <vector>

namespace Ui {
class Frm_picquality;
}

class JxKYRController;
class PopupSends;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;
class JxKYRModeParas;
class WorkerOwner;
struct PictureRange_Info;

class Frm_picquality : public QWidget
{
    Q_OBJECT

public:
    // The controller is not owned and must outlive the dialog. The dialog is
    // application-modal while shown and deletes itself when closed, once
    // its sends have been answered.
    explicit Frm_picquality(JxKYRController *controller, QWidget *parent = nullptr);
    ~Frm_picquality() override;

    // Limits from the model, values from the records; sends nothing.
    void initPicquality();

    Ui::Frm_picquality *form() const { return ui; }
    // True while a change waits for its commit.
    bool commitPending() const;
    // A send of the dialog runs or waits.
    bool sending() const;
    WorkerOwner *workerOwner() const { return m_pWorker; }

signals:
    // After every attempt to send brightness, whatever its result.
    void picqualityBirght();
    // A send that failed after the dialog left the screen, its text: told
    // where the operator still looks.
    void failedAfterClose(const QString &text);

public slots:
    // The commit: every value whose control differs from what was last
    // committed, in a fixed order, each sent and reported in the status line.
    void SliderValueChange();
    // Sends what is pending and stops the wait.
    void StopTimer();

private slots:
    void on_comboBox_color_currentIndexChanged(int index);
    void on_spinBox_Birght_valueChanged(int value);
    void on_spinBox_sharp_valueChanged(int value);
    void on_spinBox_contrast_valueChanged(int value);
    void on_spinBox_saturation_valueChanged(int value);
    void on_spinBox_r_valueChanged(int value);
    void on_spinBox_g_valueChanged(int value);
    void on_spinBox_b_valueChanged(int value);
    void on_spinBox_dycontrast_valueChanged(int value);
    void on_horizontalSlider_bir_valueChanged(int value);
    void on_horizontalSlider_sharp_valueChanged(int value);
    void on_horizontalSlider_duibi_valueChanged(int value);
    void on_horizontalSlider_baohe_valueChanged(int value);
    void on_horizontalSlider_r_valueChanged(int value);
    void on_horizontalSlider_g_valueChanged(int value);
    void on_horizontalSlider_b_valueChanged(int value);
    void on_pushButton_cancel_2_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // One value of the dialog: its controls, its record field, the operation
    // that sends it, its maximum and its status texts.
    struct Value
    {
        QLabel *label;
        QSlider *slider;   // null for dynamic contrast
        QSpinBox *spin;
        uint16_t JxKYRModeParas::*field;
        int (JxKYRController::*send)();
        uint16_t PictureRange_Info::*maximum;
        const char *sentText;
        const char *failedText;
        // Last handed to a send (the record's value once that has run).
        uint16_t committed;
        // A send of it waits for its turn.
        bool queued;
    };
    enum ValueIndex { Brightness, Sharpness, Contrast, Saturation, Red, Green, Blue, DynamicContrast, ValueCount };

    JxKYRModeParas *mode() const;
    // Step of a spin box change: ignore values already committed, otherwise
    // follow with the slider, flush a pending commit, wait anew.
    void spinChanged(ValueIndex index, int value);
    // Queues the send of a value (one per value while it waits).
    void queueValue(ValueIndex index);
    // The controls' value for v: its record's, or the one still to be sent.
    int shownValue(const Value &v) const;
    // Puts the record's values into every control without a control
    // reporting it; the R/G/B controls only for the custom type.
    void loadControls();
    // R/G/B enabled (and reloaded from the record) for the custom type only.
    void applyColourType(uint16_t type);
    void showStatus(const char *utf8, bool ok);

    Ui::Frm_picquality *ui;
    JxKYRController *m_pController;
    QTimer *m_pTimer;
    std::vector<Value> m_values;   // in commit order
    WorkerOwner *m_pWorker;
    PopupSends *m_pSends;
};
