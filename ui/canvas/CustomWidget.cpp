// The LED canvas's set-up, geometry, window setters and data slots. Painting
// is CustomWidgetPaint.cpp, what lies under the pointer CustomWidgetHitTest.cpp,
// the mouse and keyboard edits CustomWidgetEdit.cpp.

#include "ui/canvas/CustomWidget.h"

#include "ui/canvas/CanvasControllerAccess.h"
#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/CustomWidgetInternal.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/common/Logging.h"
#include "ui/workers/RecordOwnership.h"

#include "JxCore/JxKYRController.h"

#include "JxCore/Records/JxKYRParameter.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace Access = CanvasControllerAccess;
using CustomWidgetInternal::labelFor;

CustomWidget::CustomWidget(JxKYRController *controller, int width, int height, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_titleFont = CanvasStyle::titleFont();
    m_nameFont = CanvasStyle::nameFont();
    m_icons = CanvasStyle::loadIcons(24);
    // One cursor per handle 0..7, going round from the top-left corner down the left edge; handle
    // i and handle i + 4 are opposite each other and share a shape.
    const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                       Qt::SizeVerCursor,   Qt::SizeFDiagCursor, Qt::SizeHorCursor,
                                       Qt::SizeBDiagCursor, Qt::SizeVerCursor};
    for (int i = 0; i < 8; ++i)
        m_handleCursors[static_cast<std::size_t>(i)] = QCursor(shapes[i]);
    setToolTip(QString());

    resize(width, height);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    // Mouse tracking delivers move events with no button pressed, so the hover cursor and tip can
    // follow the pointer.
    setAttribute(Qt::WA_MouseTracking, true);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    // Zoom controls: built and wired, but no owner shows them.
    m_zoomIn = new QPushButton(this);
    m_zoomIn->setGeometry(850, 400, 32, 32);
    m_zoomIn->setStyleSheet(QStringLiteral("image: url(:/Qss/KYR ICO/444.png);border:none;"));
    connect(m_zoomIn, &QPushButton::clicked, this, &CustomWidget::slot_screenMax);
    m_zoomOut = new QPushButton(this);
    m_zoomOut->setGeometry(850, 450, 32, 32);
    m_zoomOut->setStyleSheet(QStringLiteral("image: url(:/Qss/KYR ICO/555.png);border:none;"));
    connect(m_zoomOut, &QPushButton::clicked, this, &CustomWidget::slot_screenMin);
    m_zoomLabel = new QLabel(QStringLiteral("100%"), this);
    m_zoomLabel->setGeometry(850, 500, 40, 17);
    m_zoomLabel->setStyleSheet(QStringLiteral("border:none;"));
    m_zoomIn->hide();
    m_zoomOut->hide();
    m_zoomLabel->hide();

    RecordOwnership &ownership = RecordOwnership::instance();
    // The ownership signals name a controller; only this canvas's own controller makes it hold or
    // let go.
    connect(&ownership, &RecordOwnership::handingOver, this, [this](JxKYRController *c) {
        if (c == m_controller)
            setHeld(true);
    });
    connect(&ownership, &RecordOwnership::takenBack, this, [this](JxKYRController *c) {
        if (c == m_controller)
            setHeld(false);
    });
}

CustomWidget::~CustomWidget() = default;

// ---- geometry -------------------------------------------------------------------

float CustomWidget::fitPercent(int ledWidth, int ledHeight, int areaWidth, int areaHeight)
{
    // The integer fit rule is widened to float, the type setLedSize and setScale take.
    return static_cast<float>(CanvasGeometry::fitPercent(ledWidth, ledHeight, areaWidth, areaHeight));
}

void CustomWidget::applyScale(float percent)
{
    m_scale = CanvasGeometry::scaleFromPercent(percent);
    const QRect canvas = CanvasGeometry::ledToCanvasRounded(QRect(0, 0, m_ledWidth, m_ledHeight), m_scale);
    // The widget takes the LED screen's rounded canvas size, for example 1920 x 1080 at 50 percent
    // giving 960 x 540; a zero LED side gives 0.
    resize(std::max(canvas.width(), 0), std::max(canvas.height(), 0));
    // The drawing rectangle is centred in the widget, at offset (0, 0) unless the widget's size
    // differs from the size asked for.
    m_drawRect = QRect((width() - canvas.width()) / 2, (height() - canvas.height()) / 2, canvas.width(),
                       canvas.height());
}

void CustomWidget::setLedSize(int ledWidth, int ledHeight, float percent)
{
    // A zero side leaves an empty canvas on which nothing is drawn.
    m_ledWidth = std::max(ledWidth, 0);
    // Window records are not re-mapped here; only setScale converts them to the new scale.
    m_ledHeight = std::max(ledHeight, 0);
    m_percent = percent;
    applyScale(percent);
    update();
    qCDebug(lcCanvas) << "fScale" << m_scale;
}

void CustomWidget::setScale(float percent)
{
    applyScale(percent);
    // Each window's canvas rectangle, outline and handles are remade from its LED rectangle.
    // buildHandles must run before computeHandlePoints, which reads the rotation point it leaves.
    for (WinShow_Info &rec : m_windows) {
        rec.show_Rect = CanvasGeometry::ledToCanvas(rec.original_Rect, m_scale);
        buildHandles(rec.show_Rect, true);
        rec.outline = m_workOutline;
        rec.handlePoints = computeHandlePoints(rec.outline);
    }
    // The loop leaves the last window's shape in the working fields, so the selected window's
    // shape is put back there.
    if (validIndex(m_selected))
        takeWorkingShape(m_windows[m_selected]);
    update();
}

void CustomWidget::slot_screenMax()
{
    // Each step adds 0.1 to the scale unless it is already above 1.5. For example, 1.0 goes to 110
    // percent; in single precision that is about 1.1000000238, which the label shows as "110%".
    if (!(m_scale > 1.5))
        setScale(static_cast<float>((m_scale + 0.1) * 100));
    m_zoomLabel->setText(QString::number(m_scale * 100, 'g', 6) + QStringLiteral("%"));
}

void CustomWidget::slot_screenMin()
{
    // A scale of 0.5 is not below 0.5, so it still steps down, to 40 percent.
    if (!(m_scale < 0.5))
        setScale(static_cast<float>((m_scale - 0.1) * 100));
    m_zoomLabel->setText(QString::number(m_scale * 100, 'g', 6) + QStringLiteral("%"));
}

void CustomWidget::addWindow(int x, int y, int w, int h, int angle, int mirror, QColor colour, QString name)
{
    WinShow_Info rec;
    rec.number = m_windows.size() + 1;
    // Index 0 gives the first palette colour until fillTexts sets the window's position.
    rec.index = 0;
    rec.name = name;
    rec.original_Rect = QRect(x, y, w, h);
    rec.show_Rect = CanvasGeometry::ledToCanvas(rec.original_Rect, m_scale);
    rec.angle = angle;
    rec.mirror = mirror;
    rec.colour = colour;
    buildHandles(rec.show_Rect, true);
    rec.outline = m_workOutline;
    rec.handlePoints = computeHandlePoints(rec.outline);
    m_windows.append(rec);
    // m_paintCache holds one cache per record, at the same position, so it grows with every
    // append.
    m_paintCache.emplace_back();
    update();
}

QPoint CustomWidget::mapToLed(int x, int y) const
{
    return CanvasGeometry::mapToLed(x, y, m_scale);
}

void CustomWidget::buildHandles(QRect rect, bool recentre)
{
    // Writes the working fields: the rectangle, the outline and the rotation point, 30 pixels
    // above the middle of the top edge. The centre is written only when recentre is true, so an
    // edit can keep its old centre.
    m_oldRect = rect;
    if (recentre)
        m_centre = CanvasGeometry::centreOf(rect);
    m_workOutline = CanvasGeometry::outlineOf(rect);
    m_rotationPoint = CanvasGeometry::rotationPointOf(rect);
}

HandlePoints CustomWidget::computeHandlePoints(QPolygon outline) const
{
    // Uses the rotation point of the last buildHandles call, so it must follow the buildHandles
    // call for the same rectangle.
    return CanvasGeometry::computeHandlePoints(outline, m_rotationPoint);
}

// ---- window setters ---------------------------------------------------------------

void CustomWidget::selectWindow(int index)
{
    // An invalid index leaves the selection and every flag as they were.
    if (!validIndex(index))
        return;
    m_selected = index;
    for (int i = 0; i < m_windows.size(); ++i)
        m_windows[i].selected = (i == index);
    const WinShow_Info &rec = m_windows[index];
    // The canvas rectangle and handles of the selected window become the starting point of the
    // next mouse edit.
    m_pressX = rec.show_Rect.x();
    m_pressY = rec.show_Rect.y();
    m_pressW = rec.show_Rect.width();
    m_pressH = rec.show_Rect.height();
    m_workHandles = rec.handlePoints;
}

void CustomWidget::setWindowRect(int index, int x, int y, int w, int h)
{
    if (!validIndex(index))
        return;
    // Selects the window without clearing the other records' selected flags, and does not repaint;
    // picdata, tmppicdata and winEdit call update afterwards.
    m_selected = index;
    WinShow_Info &rec = m_windows[index];
    rec.original_Rect = QRect(x, y, w, h);
    rec.show_Rect = CanvasGeometry::ledToCanvas(rec.original_Rect, m_scale);
    buildHandles(rec.show_Rect, true);
    rec.outline = m_workOutline;
    m_pressX = rec.show_Rect.x();
    m_pressY = rec.show_Rect.y();
    m_pressW = rec.show_Rect.width();
    m_pressH = rec.show_Rect.height();
    rec.handlePoints = computeHandlePoints(rec.outline);
}

void CustomWidget::setWindowName(int index, QString name)
{
    if (!validIndex(index))
        return;
    m_windows[index].name = name;
    update();
}

void CustomWidget::setWindowMirror(int index, int mode)
{
    // These setters repaint even when the index is ignored.
    if (validIndex(index)) {
        m_selected = index;
        m_windows[index].mirror = mode;
    }
    update();
}

void CustomWidget::setWindowBlack(int index, bool on)
{
    if (validIndex(index)) {
        m_selected = index;
        m_windows[index].texts.black = on;
    }
    update();
}

void CustomWidget::setWindowFreeze(int index, bool on)
{
    if (validIndex(index)) {
        m_selected = index;
        m_windows[index].texts.freeze = on;
    }
    update();
}

void CustomWidget::setWindowClosed(int index)
{
    // The record stays in place, so the positions of the records after it do not change.
    if (validIndex(index))
        m_windows[index].texts.active = false;
    update();
}

// ---- data slots -------------------------------------------------------------------

void CustomWidget::fillTexts(int index, bool active, bool lock, bool simpleText, const QString &label)
{
    // The caller must have checked index and mode; mode is dereferenced without a test.
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    WinShow_Info &rec = m_windows[index];
    WinText_Info &t = rec.texts;
    m_simpleText = simpleText;
    t.resolutionText = Access::signalText(m_controller, index);

    const int sourcePos = WindowTexts::fill(t, *mode, index, label);
    // Only a non-negative source position is logged.
    if (sourcePos >= 0)
        qCDebug(lcCanvas) << "m_index" << sourcePos << "singalsource " << t.sourceText;
    // The window's position becomes its palette colour and icon, and the selection flag is
    // cleared.
    rec.index = index;
    t.lock = lock;
    t.active = active;
    rec.selected = false;
}

void CustomWidget::picdata(int index, bool active, bool lock, bool simpleText)
{
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    // Nothing happens unless the canvas has a record at index and the current mode has a window
    // there.
    if (!validIndex(index) || !mode || !mode->GetWindow(static_cast<std::size_t>(index)))
        return;
    const JxKYRWindow &w = *mode->GetWindow(static_cast<std::size_t>(index));
    // The texts are filled first, then setWindowRect maps the processor's rectangle and selects
    // the window.
    fillTexts(index, active, lock, simpleText, labelFor(w.Window_X, w.Window_Y, w.Window_W, w.Window_H));
    setWindowRect(index, w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
    m_windows[index].name = WindowTexts::windowName(w, index);
    // Only values 0..3 are mirror modes; any larger rotation leaves the earlier mirror.
    if (w.Window_Rotation <= 3) {
        m_windows[index].mirror = w.Window_Rotation;
        m_selected = index;
    }
    update();
}

void CustomWidget::tmppicdata(int index, bool active, bool lock, bool simpleText, ushort x, ushort y, ushort w,
                              ushort h)
{
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    if (!validIndex(index) || !mode || !mode->GetWindow(static_cast<std::size_t>(index)))
        return;
    // Rectangle and label come from the values passed in rather than from the processor's window;
    // the name is left as it was.
    fillTexts(index, active, lock, simpleText, labelFor(x, y, w, h));
    setWindowRect(index, x, y, w, h);
    const JxKYRWindow &win = *mode->GetWindow(static_cast<std::size_t>(index));
    if (win.Window_Rotation <= 3) {
        m_windows[index].mirror = win.Window_Rotation;
        m_selected = index;
    }
    update();
}

void CustomWidget::OUTpicdata(ushort x, ushort y, ushort w, ushort h, QString name)
{
    // Each call appends, so the same area sent twice is kept twice; nothing here clears the list
    // or repaints.
    m_outAreas.append(OutShow_Info{x, y, w, h, name});
}

void CustomWidget::winEdit()
{
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    // Re-reads the selected window from the current mode; nothing happens without a selection or a
    // matching window.
    if (!validIndex(m_selected) || !mode || !mode->GetWindow(static_cast<std::size_t>(m_selected)))
        return;
    const int index = m_selected;
    const JxKYRWindow &w = *mode->GetWindow(static_cast<std::size_t>(index));
    setWindowRect(index, w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
    m_windows[index].name = WindowTexts::windowName(w, index);
    update();
    // The label is set after update(), which only schedules a paint, so the next paint still shows
    // the new label.
    m_windows[index].texts.labelText = labelFor(w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
}
