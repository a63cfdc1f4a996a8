#pragma once
// The LED screen editor of models with more than one output: besides the
// LED size it sets how the outputs are spliced to fill the screen and the
// sizes of the first two outputs, previewing every output area on a canvas.
// The controller normalises each value as it is entered; sending, the result,
// the hand-over to the layout editor and the close with restore are those of
// the LED screen size dialog (LedScreenEdit).

#include <QString>
#include <QWidget>

#include <cstdint>

namespace Ui {
class LedEditOut;
}

class CustomWidget;
class JxKYRController;
class LedScreenEdit;
class QSpinBox;

class LedEditOut : public QWidget
{
    Q_OBJECT

public:
    explicit LedEditOut(JxKYRController *controller, QWidget *parent = nullptr);
    ~LedEditOut() override;

    Ui::LedEditOut *form() const { return ui; }
    LedScreenEdit *edit() const { return m_pEdit; }
    CustomWidget *canvas() const { return m_pCanvas; }

signals:
    void KYRledChange(int result, bool bcancel);
    void KYRledwinChange(int result, bool bcancel);
    void tmppicdata(ushort x, ushort y, ushort w, ushort h, QString name);
    void stopPainter(bool stop);

public slots:
    void on_pushButton_comfire_clicked();
    void on_pushButton_cancel_clicked();
    void on_comboBox_Splic_currentIndexChanged(int index);
    void on_spinBox_LED_W_editingFinished();
    void on_spinBox_LED_H_editingFinished();
    void on_spinBox_Out1_W_editingFinished();
    void on_spinBox_Out1_H_editingFinished();
    void on_spinBox_Out2_W_editingFinished();
    void on_spinBox_Out2_H_editingFinished();
    void KYRledwinChangeSlot(int result, bool bcancel);
    void slotTimeout();
    void initPrompt(bool showProgress, QString text);
    void threadResults(ushort sendtype, int result);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The OUT1 or OUT2 spin boxes.
    struct OutFields
    {
        QSpinBox *x;
        QSpinBox *y;
        QSpinBox *w;
        QSpinBox *h;
    };
    OutFields outFields(int index) const;
    void initSplicList(bool force);
    void applySplicMode();
    void updateOutPreview();
    void rebuildCanvas();
    // An output's width (height) edited in the OUT fields of output index.
    void editOutput(int index, bool width, int value);

    Ui::LedEditOut *ui;
    JxKYRController *m_pController;
    LedScreenEdit *m_pEdit;
    CustomWidget *m_pCanvas = nullptr;   // owned by scrollArea_2
};
