#include "ui/common/FittedMessageBox.h"

#include "ui/common/ScreenFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Qt's label of the box's text: it keeps the whole text (text() reads it),
// hidden while the box scrolls.
QLabel *TextLabel(const QMessageBox *box)
{
    return box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"), Qt::FindDirectChildrenOnly);
}

// A box the window manager has not framed yet: borders beside the title bar
// (ScreenFit's allowance has none), so a box as wide as the screen is seen
// not to fit.
constexpr int kBoxBorderAllowance = 4;

// A scrolling box takes at most this share of the screen's height, so it
// reads as a box over the window, not as a window of its own.
constexpr int kScrollingSharePercent = 90;

// The view shows at least this many lines.
constexpr int kLeastViewLines = 3;

// A line longer than this (in characters) never stands as head or end: it
// would take the room of the view, so the view holds it.
constexpr int kLongestStandingLine = 300;

// How many of the longest lines (by characters) are measured for the view's
// width: measuring a thousand lines costs more than the whole box.
constexpr std::size_t kMeasuredLines = 16;

// Qt's bounds of a message box's width on a screen of this room: the width
// a wrapped text gets at least, and the width no box passes.
int SoftWidthLimit(const QRect &area)
{
    return std::min(area.width() / 2, 500);
}

int HardWidthLimit(const QRect &area)
{
    return area.width() <= 1024 ? area.width() : std::min(area.width() - 480, 1000);
}

// A line that closes what a box says: a sentence. A list entry ends with its
// reason in brackets, or with a path.
bool ClosingSentence(const QString &line)
{
    static const QString stops = QString::fromUtf8("。！？!?");
    return !line.isEmpty() && stops.contains(line.back());
}

int WidestLine(const QStringList &lines, const QFontMetrics &metrics)
{
    std::vector<int> order(std::size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    const std::size_t measured = std::min(order.size(), kMeasuredLines);
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(measured), order.end(),
                      [&lines](int a, int b) { return lines.at(a).size() > lines.at(b).size(); });
    int widest = 0;
    for (std::size_t i = 0; i < measured; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(lines.at(order[i])));
    return widest;
}

// The height of lines laid out as the view lays them out at width: each a
// paragraph as tall as its last row reaches, its rows drawn closer where the
// font's leading is negative.
int WrappedHeight(const QStringList &lines, const QFont &font, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    for (const QString &line : lines) {
        QTextLayout layout(line, font);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal top = 0, bottom = 0;
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLeadingIncluded(true);
            row.setLineWidth(width);
            bottom = top + row.height();
            top = bottom + (row.leading() < 0 ? std::ceil(row.leading()) : 0);
        }
        layout.endLayout();
        height += bottom;
    }
    return int(std::ceil(height));
}

QLabel *StandingLine(const QLabel *model, const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(model->alignment());
    label->setIndent(model->indent());
    label->setMargin(model->margin());
    label->setContentsMargins(model->contentsMargins());
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

} // namespace

FittedMessageBox::FittedMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                                   QWidget *parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
}

QRect FittedMessageBox::area() const
{
    return UsableArea(parentWidget() ? parentWidget() : this);
}

QMargins FittedMessageBox::frameAllowance() const
{
    QMargins margins = placementMargins();
    if (!FrameKnown(this)) {
        margins.setLeft(std::max(margins.left(), kBoxBorderAllowance));
        margins.setRight(std::max(margins.right(), kBoxBorderAllowance));
        margins.setBottom(std::max(margins.bottom(), kBoxBorderAllowance));
    }
    return margins;
}

bool FittedMessageBox::fits() const
{
    const QRect room = area();
    const QSize frame = size().grownBy(frameAllowance());
    return room.isEmpty() || (frame.width() <= room.width() && frame.height() <= room.height());
}

void FittedMessageBox::setVisible(bool visible)
{
    if (visible && !m_bJudged) {
        m_bJudged = true;
        // The fonts of the style sheet, before anything is laid out.
        ensurePolished();
        const QLabel *label = TextLabel(this);
        const QMargins frame = frameAllowance();
        const int room = area().height() - frame.top() - frame.bottom();
        // The lines alone, unwrapped, are taller than the screen: the box
        // scrolls, and Qt never lays out its text as one label.
        if (label && !area().isEmpty() &&
            qint64(text().count(QLatin1Char('\n')) + 1) * label->fontMetrics().lineSpacing() > room) {
            takeScrollingForm();
            fitParts();
        }
    }
    QMessageBox::setVisible(visible);
}

QMargins FittedMessageBox::placementMargins() const
{
    return FrameAllowance(this, PlacementAnchor(this));
}

void FittedMessageBox::showEvent(QShowEvent *event)
{
    const QMargins margins = placementMargins();
    const bool placed = !event->spontaneous() && testAttribute(Qt::WA_Moved);
    const QRect before = ExpectedFrame(this, margins);
    // Qt sizes the box to its text here (a long line wraps, the box grows
    // taller), and places a box nobody placed over its parent.
    QMessageBox::showEvent(event);
    if (event->spontaneous()) {
        fitParts();
        return;
    }
    // A box placed at its size before Qt's is placed again around the same
    // centre, inside the screen's room; so is one Qt placed, where the box
    // takes another size now.
    fitAgain(placed ? before : ExpectedFrame(this, margins));
}

bool FittedMessageBox::event(QEvent *event)
{
    if (event->type() != QEvent::LayoutRequest || !isVisible() || m_bFitting)
        return QMessageBox::event(event);
    const QRect before = ExpectedFrame(this, placementMargins());
    // Qt would size the box to its text again, and the window manager would
    // see that size (and move the box to keep it on the screen) before the
    // parts' own: a box that scrolls takes the parts' size alone.
    const bool result = scrolls() ? QDialog::event(event) : QMessageBox::event(event);
    fitAgain(before);
    return result;
}

void FittedMessageBox::changeEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::StyleChange && type != QEvent::FontChange && type != QEvent::ApplicationFontChange) ||
        !isVisible() || m_bFitting) {
        QMessageBox::changeEvent(event);
        return;
    }
    // A new style lays the box out anew (Qt's own layout, without the
    // parts), then sizes it to its text.
    const QRect before = ExpectedFrame(this, placementMargins());
    QMessageBox::changeEvent(event);
    fitAgain(before);
}

void FittedMessageBox::fitAgain(const QRect &placedFrame)
{
    if (!scrolls() && !fits())
        takeScrollingForm();
    fitParts();
    const QMargins margins = placementMargins();
    const QSize frame = size().grownBy(margins);
    if (frame != placedFrame.size())
        MoveFrameTo(this, CentredInside(frame, placedFrame, area()), margins);
}

void FittedMessageBox::takeScrollingForm()
{
    QLabel *label = TextLabel(this);
    if (m_pParts || !label)
        return;
    QStringList lines = text().split(QLatin1Char('\n'));
    QString head, end;
    if (lines.size() > 1 && lines.front().size() <= kLongestStandingLine)
        head = lines.takeFirst();
    if (lines.size() > 1 && ClosingSentence(lines.back()) && lines.back().size() <= kLongestStandingLine)
        end = lines.takeLast();
    m_middleLines = lines;

    m_pParts = new QWidget(this);
    m_pParts->setObjectName(QStringLiteral("boxParts"));
    auto *column = new QVBoxLayout(m_pParts);
    column->setContentsMargins(0, 0, 0, 0);
    if (!head.isEmpty()) {
        m_pHead = StandingLine(label, head, "boxHead", m_pParts);
        column->addWidget(m_pHead);
    }
    m_pMiddle = new QPlainTextEdit(m_pParts);
    m_pMiddle->setObjectName(QStringLiteral("boxMiddle"));
    m_pMiddle->setReadOnly(true);
    m_pMiddle->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Enter stays with the buttons until the operator clicks into the list.
    m_pMiddle->setFocusPolicy(Qt::ClickFocus);
    m_pMiddle->setFrameShape(QFrame::NoFrame);
    m_pMiddle->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pMiddle->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_pMiddle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pMiddle->document()->setDocumentMargin(0);
    m_pMiddle->setPlainText(lines.join(QLatin1Char('\n')));
    column->addWidget(m_pMiddle);
    if (!end.isEmpty()) {
        m_pEnd = StandingLine(label, end, "boxEnd", m_pParts);
        column->addWidget(m_pEnd);
    }
    label->hide();
    // Made while the box shows: a child made then waits to be shown.
    m_pParts->show();
}

void FittedMessageBox::fitParts()
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    QLabel *label = TextLabel(this);
    if (!m_pParts || m_bFitting || !grid || !label)
        return;
    m_bFitting = true;
    // In the label's cell; Qt's layout made anew (a new style) has only the label.
    if (grid->indexOf(m_pParts) < 0) {
        int row = 0, column = 0, rows = 1, columns = 1;
        const int at = grid->indexOf(label);
        if (at >= 0)
            grid->getItemPosition(at, &row, &column, &rows, &columns);
        grid->addWidget(m_pParts, row, column, rows, columns);
    }
    label->hide();
    // Read like the label: no frame, padding or background of the style
    // sheet's, the label's colour.
    // (The sheet's white for every widget would fill the parts and the
    // view's viewport.)
    const QString sheet = QStringLiteral("QWidget#boxParts, QWidget#qt_scrollarea_viewport { background: transparent; } "
                                         "QPlainTextEdit { border: none; padding: 0px; margin: 0px; "
                                         "background: transparent; color: %1; }")
                              .arg(label->palette().color(QPalette::WindowText).name());
    if (m_pParts->styleSheet() != sheet)
        m_pParts->setStyleSheet(sheet);
    // Measured in the fonts the style sheets give.
    m_pParts->ensurePolished();
    m_pMiddle->viewport()->setAutoFillBackground(false);

    const QRect screen = area();
    const QMargins frame = frameAllowance();
    const QSize room(screen.width() - frame.left() - frame.right(),
                     screen.height() * kScrollingSharePercent / 100 - frame.top() - frame.bottom());
    const int scrollBar = m_pMiddle->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pMiddle);
    const QFontMetrics metrics(m_pMiddle->font());

    // As wide as its widest line (and the head's, the end's), within Qt's
    // bounds of a box's width and the screen's.
    int text = WidestLine(m_middleLines, metrics) + scrollBar + 2;
    for (const QLabel *standing : {m_pHead, m_pEnd})
        if (standing)
            text = std::max(text, standing->fontMetrics().horizontalAdvance(standing->text()) +
                                      standing->contentsMargins().left() + standing->contentsMargins().right() +
                                      std::max(standing->indent(), 0));
    // The parts' own layout sizes them now (not once its request comes), so
    // the box's layout reckons with what was just set.
    const auto relayout = [this, grid] {
        m_pParts->layout()->invalidate();
        m_pParts->layout()->activate();
        grid->invalidate();
    };
    const int least = kLeastViewLines * metrics.lineSpacing();
    m_pMiddle->setFixedHeight(least);
    m_pParts->setFixedWidth(text);
    relayout();
    int width = grid->totalMinimumSize().width();
    const int widest = std::min(HardWidthLimit(screen), room.width());
    if (width > widest) {
        text = std::max(text - (width - widest), scrollBar + metrics.averageCharWidth() * 8);
        width = widest;
    } else if (width < SoftWidthLimit(screen)) {
        text += SoftWidthLimit(screen) - width;
        width = SoftWidthLimit(screen);
    }
    m_pParts->setFixedWidth(text);
    relayout();
    width = std::max(width, grid->totalMinimumSize().width());

    // As tall as its lines, as far as the room goes.
    const int others = (grid->hasHeightForWidth() ? grid->totalHeightForWidth(width)
                                                  : grid->totalMinimumSize().height()) -
                       least;
    const int available = std::max(room.height() - others, least);
    int view = available;
    if (qint64(m_middleLines.size()) * metrics.lineSpacing() < available)
        // Wrapped as beside a scroll bar: never a line short, which would
        // bring one.
        view = std::min(available, WrappedHeight(m_middleLines, m_pMiddle->font(), text - scrollBar) + 2);
    view = std::max(view, least);
    m_pMiddle->setFixedHeight(view);
    relayout();
    setFixedSize(width, others + view);
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    m_bFitting = false;
}
