#pragma once
// The window layout editor: the operator picks split or floating display and
// a window count, corrects each window with spin boxes, and applies the whole
// layout to the processor in one device operation. The arrangement is the
// layout model's (JxKYRWinLayout, made by the fourth-family controller); the
// dialog shows it on its own canvas in layout-preview mode.
//
// Openers ask PictureLayout::open, which decides before anything is built
// whether the editor can work for the controller: only a fourth-family
// controller has a layout model, and a model that allows free placement only
// has nothing to lay out. A refused opening tells the operator why and leaves
// the parameters as they were.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class PictureLayout;
}

class CustomWidget;
class JxKYRController;
class JxKYRModeParas;
class JxKYRWinLayout;
class JxKYRWinLayoutItem;
class JxZController;
class QButtonGroup;
class QSpinBox;
class WorkerOwner;

class PictureLayout : public QWidget
{
    Q_OBJECT

public:
    // The refusal texts of open().
    static const char kNotSupported[];     // not a fourth-family controller
    static const char kFreeModeOnly[];     // the model allows free placement only

    // Whether the editor can work for the controller; shows the refusal in an
    // information box and answers false when it cannot.
    static bool canOpen(JxKYRController *controller);
    // A new editor (deleted when closed, not yet shown), or null after a
    // refusal by canOpen.
    static PictureLayout *open(JxKYRController *controller);

    // The controller must be one that canOpen accepts; the opener makes sure.
    explicit PictureLayout(JxKYRController *controller, QWidget *parent = nullptr);
    ~PictureLayout() override;

    // Read access for tests.
    Ui::PictureLayout *form() const { return ui; }
    CustomWidget *canvas() const { return m_pCanvas; }
    const JxKYRWinLayout *layout() const { return m_pLayout.get(); }
    uint16_t selectedWindow() const { return m_nSelected; }
    uint16_t windowCount() const { return m_nWinCount; }
    // The snapshot of the canvas that the template list shows.
    const QPixmap &thumbnail() const { return m_thumbnail; }
    int lastResult() const { return m_nLastResult; }
    // The apply runs on its worker.
    WorkerOwner *workerOwner() const { return m_pWorker; }

signals:
    void tmppicdata(int index, bool active, bool lock, bool simpleText, ushort x, ushort y, ushort w, ushort h);
    void KYRwindowChange(int result, bool bcancel);

public slots:
    void on_pushButton_cancel_clicked();
    void on_pushButton_wenhao_clicked();
    void on_pushButton_apply_clicked();
    void on_pushButton_reset_clicked();
    void ResetWindowLayout();
    void onGroupMemberModelClicked(int id);
    void onGroupMemberWinClicked(int id);
    void on_radioButton_split_clicked();
    void on_radioButton_float_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_spinBox_Win_X_editingFinished();
    void on_spinBox_Win_Y_editingFinished();
    void on_spinBox_Win_W_editingFinished();
    void on_spinBox_Win_H_editingFinished();
    void SelectArea(int fselAreaIndex);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // One layout setter of a window value, for the four spin boxes.
    using WindowSetter = void (JxKYRWinLayout::*)(uint16_t index, uint16_t value);
    void editWindowValue(QSpinBox *spin, uint16_t JxKYRWinLayoutItem::*field, WindowSetter setter);
    void setupMode();
    void refresh();
    void rebuildCanvas();
    void takeSnapshot();
    void fillTemplateList();
    void fillWindowButtons();
    void showWindowInfo();
    void sendLayoutRects();

    Ui::PictureLayout *ui;
    CustomWidget *m_pCanvas = nullptr;          // owned by scrollArea
    JxKYRModeParas *m_pMode = nullptr;          // the controller's CurrentMode
    JxZController *m_pController = nullptr;
    std::unique_ptr<JxKYRWinLayout> m_pLayout;
    uint16_t m_nWinCount = 1;
    uint16_t m_nSelected = 0;
    QPixmap m_thumbnail;
    QButtonGroup *m_pWinGroup = nullptr;
    QButtonGroup *m_pModelGroup = nullptr;
    int m_nLastResult = 0;
    WorkerOwner *m_pWorker = nullptr;
};
