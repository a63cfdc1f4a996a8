#pragma once
// The frameless popup beside the main window's save button in which the
// operator picks the user mode (preset slot) to save the live setup into:
// every user mode as a tile, or only the empty ones. A click on a tile, or
// Enter on the current one, picks it: the popup closes and reports the pick
// with saveuseid; the arrow keys only move the current tile. The main window
// asks before overwriting and saves. The popup closes itself when another
// window becomes active and is deleted when closed, with the decoded user
// modes it holds.

#include "ui/widgets/UserModeTiles.h"

#include <QMap>
#include <QWidget>

namespace Ui {
class saveUserDate;
}

class JxKYRController;
class QEvent;

class saveUserDate : public QWidget
{
    Q_OBJECT

public:
    explicit saveUserDate(JxKYRController *controller, QWidget *parent = nullptr);
    ~saveUserDate() override;

    // Keeps the controller (not owned) and lists all its user modes.
    void setController(JxKYRController *controller);

    Ui::saveUserDate *form() const { return ui; }
    int selectedIndex() const { return m_nSelected; }
    // List row -> position of the user mode in the controller's list.
    const QMap<int, int> &rowMap() const { return m_mapRows; }

signals:
    void saveuseid(int index);

public slots:
    void on_checkBox_stateChanged(int state);
    void on_listPicArea_currentRowChanged(int currentRow);

protected:
    bool event(QEvent *event) override;

private:
    void buildList(bool emptyOnly);
    // The operator chose the tile of this row: close, then report its slot.
    void pickRow(int row);

    Ui::saveUserDate *ui;
    JxKYRController *m_pController;
    UserModeInfoList m_userModes;
    int m_nSelected = -1;
    QMap<int, int> m_mapRows;
};
