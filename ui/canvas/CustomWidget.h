#pragma once
// The LED canvas: the current processor's LED screen scaled into a view, with
// one coloured rectangle per window (layer). Owners (the main window, the
// window layout editor, the LED output editor) fill it through the data slots
// and learn of the operator's edits through its signals; it never talks to a
// processor. Geometry rules live in CanvasGeometry and CanvasEditRules, the
// drawing of one window in WindowPainter.

#include "JxCore/Records/JxKYRRanges.h"
#include "ui/canvas/CanvasRecords.h"
#include "ui/canvas/CanvasStyle.h"
#include "ui/canvas/GridPainter.h"
#include "ui/canvas/WindowPainter.h"

#include <QCursor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QVector>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class JxKYRController;
class QLabel;
class QMenu;
class QPushButton;

class CustomWidget : public QWidget
{
    Q_OBJECT

public:
    // Every owner passes 256 x 256 and no parent, then puts the canvas into
    // its scroll area. The controller is not owned; it must outlive the canvas.
    explicit CustomWidget(JxKYRController *controller, int width, int height, QWidget *parent = nullptr);
    ~CustomWidget() override;

    // The fit rule (see CanvasGeometry::fitPercent).
    static float fitPercent(int ledWidth, int ledHeight, int areaWidth, int areaHeight);

    void setLedSize(int ledWidth, int ledHeight, float percent);
    void setScale(float percent);
    void addWindow(int x, int y, int w, int h, int angle, int mirror, QColor colour, QString name);
    QPoint mapToLed(int x, int y) const;
    void buildHandles(QRect rect, bool recentre);
    HandlePoints computeHandlePoints(QPolygon outline) const;
    QVector<WinShow_Info> getWindows() const { return m_windows; }
    QRect getDrawRect() const { return m_drawRect; }
    // Lines of the output-channel grid the last paint drew (0 without a grid
    // or with a dense one), and the area it filled in their place (empty
    // unless the grid was dense).
    int gridLinesDrawn() const { return m_gridDrawn.lines; }
    QRect gridFillDrawn() const { return m_gridDrawn.fill; }
    double scale() const { return m_scale; }
    int selectedIndex() const { return m_selected; }
    QVector<OutShow_Info> outputAreas() const { return m_outAreas; }

    // Window setters; a position outside the records is ignored.
    void selectWindow(int index);
    void setWindowRect(int index, int x, int y, int w, int h);
    void setWindowName(int index, QString name);
    void setWindowMirror(int index, int mode);
    void setWindowBlack(int index, bool on);
    void setWindowFreeze(int index, bool on);
    void setWindowClosed(int index);

    // Flag setters.
    void setContextMenu(QMenu *menu) { m_menu = menu; }
    void setLedOutMode(bool on) { m_ledOutMode = on; }
    void setLayoutPreview(bool on) { m_layoutPreview = on; }
    void setEditable(bool on) { m_editable = on; }
    // While a worker runs an operation on the controller (any window's, a
    // send included), its records are the worker's and the canvas does not
    // read them: held, it paints what it took of them when the worker took
    // them (LED area, outputs, grid, layer order, window limits) and its own
    // window records, so edits of its own (a nudge) still show. It holds
    // and lets go by itself (RecordOwnership).
    bool isHeld() const { return m_held; }
    // Held: the part of the canvas its picture of the LED area, outputs and
    // grid covers (what its parents showed of it at the hold; a part scrolled
    // into view meanwhile shows the background colour under the windows), and
    // that picture. The picture's memory stays from one hold to the next.
    QRect heldArea() const { return m_heldArea; }
    const QImage &heldPicture() const { return m_heldPicture; }

    // The LED step of an arrow key (what one canvas pixel is worth, taken on
    // the LED numbers so that steps add up exactly); none for other keys.
    QPoint keyStep(int key) const;
    // The selected window moved by ledStep, clamped as a move, when it may be
    // nudged (editable canvas, open and unlocked window); true when its
    // rectangle changed. Reports nothing.
    bool nudgeBy(QPoint ledStep);

public slots:
    // While a worker thread runs painting stops; the owner rebuilds or closes
    // the canvas before the controller it was made for is released.
    void setStopPainter(bool on) { m_stopped = on; }
    void slot_screenMax();
    void slot_screenMin();
    void picdata(int index, bool active, bool lock, bool simpleText);
    void tmppicdata(int index, bool active, bool lock, bool simpleText, ushort x, ushort y, ushort w, ushort h);
    void OUTpicdata(ushort x, ushort y, ushort w, ushort h, QString name);
    void winEdit();

signals:
    void winIdValue(int index);
    void SelectArea(int index);
    void winclose(int index);
    void winFullScreen(bool full);
    void winEditSignal();
    void dropevent();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setHeld(bool held);
    bool validIndex(int index) const { return index >= 0 && index < m_windows.size(); }
    void applyScale(float percent);
    void rebuildLayerOrder();
    int pickWindow(const QPoint &p) const;
    int selectedHandleAt(const QPoint &p) const;
    void fillTexts(int index, bool active, bool lock, bool simpleText, const QString &label);
    void setHoverState(const QCursor &cursor, const QString &tip);
    // The rectangle, handles and outline an edit starts from: rec's.
    void takeWorkingShape(const WinShow_Info &rec);
    QRect overlayBounds() const;
    void updateOverlay(const QRect &before);
    void popupMenu(const QPoint &globalPos);
    bool commitEdit(int index, const QRect &edited, bool isMove);
    bool mayNudge() const;
    // The LED area, the grid and the outputs above it (or the output areas).
    void paintBackground(const class JxKYRModeParas *mode);
    // The canvas as far as its parents (a scroll area's viewport) show it.
    QRect shownPart() const;
    void takeHeldPicture(const class JxKYRModeParas *mode);
    QRegion windowsArea() const;
    bool windowMayPaint(const WinShow_Info &record, const QRegion &region) const;

    void paintOutputFrames(const class JxKYRModeParas *mode);
    void paintChannelGrid(const class JxKYRModeParas *mode);
    void paintWindows(const QRegion &region);
    void paintWindowTexts(const WinShow_Info &rec, WindowPainter::WindowPaintCache &cache, const QFont &numberFont);
    void paintLedOutAreas(const class JxKYRModeParas *mode);

    JxKYRController *m_controller;
    double m_scale = 1.0;
    float m_percent = 100.0f;
    int m_ledWidth = 0;
    int m_ledHeight = 0;
    QRect m_drawRect;
    GridPainter::Drawn m_gridDrawn;
    QVector<WinShow_Info> m_windows;
    std::vector<WindowPainter::WindowPaintCache> m_paintCache;
    QVector<OutShow_Info> m_outAreas;      // LED-output mode: appended by OUTpicdata
    QVector<OutShow_Info> m_outputFrames;  // normal mode: rebuilt from the parameter record by each paint
    QMap<int, int> m_layerMap;
    QList<int> m_zOrder;
    int m_selected = -1;
    int m_handle = -1;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_pressPos;
    int m_pressX = 0, m_pressY = 0, m_pressW = 0, m_pressH = 0;
    int m_pressAngle = 0;
    QRect m_oldRect;
    QPolygon m_workOutline;
    HandlePoints m_workHandles{};
    QPoint m_centre;
    QPoint m_rotationPoint;
    QMenu *m_menu = nullptr;
    bool m_stopped = false;
    bool m_simpleText = false;
    bool m_layoutPreview = false;
    bool m_editable = false;
    bool m_ledOutMode = false;
    // Held: what paint and edits read of the controller, taken at the hold.
    bool m_held = false;
    QImage m_heldPicture;
    QRect m_heldArea;
    std::optional<WinRange_Info> m_heldRange;
    QFont m_titleFont;
    QFont m_nameFont;
    std::array<QPixmap, CanvasStyle::IconCount> m_icons;
    std::array<QCursor, 8> m_handleCursors;
    Qt::CursorShape m_cursorShape = Qt::ArrowCursor;
    QPainter m_painter;
    QPushButton *m_zoomIn = nullptr;
    QPushButton *m_zoomOut = nullptr;
    QLabel *m_zoomLabel = nullptr;
};
