#pragma once
// Looks at the stored user modes (presets) of the current processor without
// recalling them: the list of user modes that hold a setup and, for the one
// selected, its detail line, a scaled picture of its windows (PaintWinShow)
// and a table of them. "调用" asks the main window to recall the shown user
// mode; "查看大图" shows a snapshot of the picture enlarged.
//
// The preview owns the decoded records it shows and lists and frees them
// when it closes (it deletes itself then); it changes nothing in the
// controller and sends nothing to the processor.

#include "ui/widgets/UserModeTiles.h"

#include <QMap>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class User_preview;
}

class JxKYRController;
class JxKYRModeParas;
class PaintWinShow;
class QCloseEvent;

class User_preview : public QWidget
{
    Q_OBJECT

public:
    // Takes paras (may be null) as the record shown until the first selection.
    explicit User_preview(JxKYRModeParas *paras, QWidget *parent = nullptr);
    ~User_preview() override;

    // Keeps the controller (not owned) and builds the list, which selects the
    // row of currentIndex (or row 0) and so fills the whole window.
    void setController(JxKYRController *controller, int currentIndex);

    // Read access for the tests.
    Ui::User_preview *form() const { return ui; }
    PaintWinShow *canvas() const { return m_pCanvas; }
    const JxKYRModeParas *shownRecord() const { return m_pParas.get(); }
    int currentIndex() const { return m_nCurrentIndex; }
    int windowCount() const { return m_nWinCount; }
    bool inUse() const { return m_bInUse; }
    // The snapshot last taken of the picture (null before the first).
    QPixmap snapshot() const { return m_snapshot; }

signals:
    void picdata(int index, bool active, JxKYRController *fcurControl1, bool unused);
    void diaoyong(int index);

public slots:
    void on_pushButton_clicked();
    void on_listWidget_currentRowChanged(int currentRow);
    // Takes a snapshot of the picture, in memory.
    void slotGrabWidgetScreen();
    void on_pushButton_2_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initUserModeListWight();
    // Makes the row of the mode on display the list's only selected row.
    void selectShownRow();
    void initPreviewCanvas();
    void initWinInfo();
    void initTableWin();
    void deleteCanvas();

    Ui::User_preview *ui;
    std::unique_ptr<JxKYRModeParas> m_pParas;   // the shown record
    JxKYRController *m_pController = nullptr;
    PaintWinShow *m_pCanvas = nullptr;
    int m_nCurrentIndex = 0;
    UserModeInfoList m_userModes;
    QMap<int, int> m_mapRows;                   // list row -> user-mode position
    int m_nWinCount = 0;
    bool m_bInUse = false;
    QPixmap m_snapshot;
};
