#pragma once
// The read-only twin of the LED canvas: draws the windows of one decoded user
// mode (a JxKYRModeParas the owner keeps alive) scaled into a view, each with
// its fill, frame, name strip and text block. No editing, no menus, no
// output areas; the owner adds the windows and fills each at once through
// picdata. Window drawing is WindowPainter's, geometry CanvasGeometry's.

#include "ui/canvas/CanvasRecords.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

class JxKYRController;
class JxKYRModeParas;

class PaintWinShow : public QWidget
{
    Q_OBJECT

public:
    // paras is not owned and must outlive the painter.
    explicit PaintWinShow(JxKYRModeParas *paras, int width, int height, QWidget *parent = nullptr);
    ~PaintWinShow() override;

    // Scale, widget size and drawing rectangle for an LED screen shown at
    // percent (the canvas's rule).
    void setLedSize(int ledWidth, int ledHeight, float percent);
    // Appends a record for a window at (x, y, w, h) LED pixels; it becomes the
    // window added last, whose rectangle picdata takes.
    void addWindow(int x, int y, int w, int h, int angle, int mirror, QColor colour, QString name);
    QRect getDrawRect() const { return m_drawRect; }

    // Read access for the owner and the tests.
    QVector<WinShow_Info> getWindows() const { return m_windows; }
    double scale() const { return m_scale; }
    float percent() const { return m_percent; }
    int selectedIndex() const { return m_selected; }

    // The live signal of window `index` of a user mode, as the text block
    // shows it: the signal of the processor's source that the user mode's
    // window uses (by Source_ID in the controller's current parameters); for
    // a crop the crop's size at that source's rate. "无信号" without one.
    static QString userModeSignalText(const JxKYRModeParas &mode, int index, const JxKYRController *controller);

public slots:
    // Fills record `index` from the mode record and the controller's live
    // signals; an index that is no window or no record changes nothing.
    void picdata(int index, bool active, JxKYRController *fcurControl1);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool validIndex(int index) const { return index >= 0 && index < m_windows.size(); }
    void rebuildLayerOrder();

    JxKYRModeParas *m_paras;
    double m_scale = 1.0;
    QRect m_drawRect;
    QRect m_ledRect;
    float m_percent = 100.0f;
    QVector<WinShow_Info> m_windows;
    int m_windowCount = 0;
    QRect m_currentRect;
    QPolygon m_currentOutline;
    int m_selected = -1;
    QMap<int, int> m_layerMap;
    QList<int> m_zOrder;
    QFont m_font;
    QPixmap m_blackMark;
    QPixmap m_freezeMark;
};
