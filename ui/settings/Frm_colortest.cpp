/*
 * Builds the test-pattern dialog: it fills the eight picture labels, lays eight checkable image
 * buttons over the frame and joins them in an exclusive group whose ids run 0 to 7. A click marks
 * its button at once, then sends pattern id + 1 through the worker; if the processor refuses, the
 * mark goes back to the last pattern it took. Closing first lets the worker decide whether the
 * close may go on, then sends pattern 0 once and closes again from that job's completion.
 * sendPattern writes the value into the controller's TestPattern before the job starts, and puts
 * the old value back on failure.
 */
#include "ui/settings/Frm_colortest.h"

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_colortest.h"

#include <QButtonGroup>
#include <QCloseEvent>

namespace {

// Button labels by button id; the pattern a button sends is its index plus one.
const char *const kPatternNames[8] = {"红", "绿", "蓝", "白", "黑", "色带", "竖线", "横线"};

// Where each pattern button sits in the frame, under its picture.
constexpr int kButtonX[4] = {26, 146, 266, 386};
// The two rows share the four x positions in kButtonX: ids 0 to 3 go on the top row and ids 4 to 7
// on the bottom row.
constexpr int kTopRowY = 85;
constexpr int kBottomRowY = 182;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 20;

// %1 is filled with the result code in sendPattern, which picks this text for a pattern that was
// refused.
const char kSetFailed[] = "设置测试图失败! (错误码 %1)";
// Used by the switch-off at closing, whose box has no parent.
const char kOffFailed[] = "关闭测试图失败! (错误码 %1)";

// Paths are taken as UTF-8.
QPixmap Picture(const char *path)
{
    return QPixmap(QString::fromUtf8(path));
}

} // namespace

Frm_colortest::Frm_colortest(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::Frm_colortest>()), m_pController(controller)
{
    ui->setupUi(this);
    SetUpDialogWindow(this);

    // Pictures by button id; two of them are drawn through the style sheet,
    // as the form has them.
    QLabel *pictures[8] = {ui->label,   ui->label_2, ui->label_3, ui->label_4,
                           ui->label_5, ui->label_9, ui->label_7, ui->label_8};
    // Ids 5 and 7 get their picture through a style-sheet image; the other six get a pixmap scaled
    // to the label's size.
    for (int id = 0; id < 8; ++id) {
        const char *path = ResourcePaths::TestPatterns[id];
        if (id == 5 || id == 7) {
            pictures[id]->setStyleSheet(QStringLiteral("image: url(%1);").arg(QString::fromUtf8(path)));
        } else {
            pictures[id]->setScaledContents(true);
            pictures[id]->setPixmap(Picture(path));
        }
    }

    // Must run before the group is filled, because addButton reads m_buttons; the ids given there
    // are what idClicked passes to buttonGroupSlot.
    initButtons();
    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    for (int id = 0; id < 8; ++id)
        m_pGroup->addButton(m_buttons[id], id);
    connect(m_pGroup, &QButtonGroup::idClicked, this, &Frm_colortest::buttonGroupSlot);
    // Left of the close button while a pattern is sent.
    m_pWorker = WorkerOwner::withProgressLine(this, QRect(10, 243, 390, 24));
}

Frm_colortest::~Frm_colortest() = default;

void Frm_colortest::initButtons()
{
    for (int id = 0; id < 8; ++id) {
        // For example, id 6 gives x = kButtonX[2] = 266 and, since 6 is not below 4, y = 182.
        const int x = kButtonX[id % 4];
        const int y = id < 4 ? kTopRowY : kBottomRowY;
        // The parent is the frame, so the coordinates are relative to the frame and the frame owns
        // the button.
        auto *button = new QImageButton(x, y, kButtonWidth, kButtonHeight, false, 0, ui->frame);
        button->setGeometries(x, y + 2, 16, 16, x + 20, y + 1, kButtonWidth - 20, 18);
        button->setCheckable(true);
        button->setPixmap(Picture(ResourcePaths::PatternUnselected));
        button->setText(QString::fromUtf8(kPatternNames[id]));
        m_buttons[id] = button;
    }
}

void Frm_colortest::showSelection(int id)
{
    // Every picture is reset first, so at most one button shows the selected picture.
    const QPixmap unselected = Picture(ResourcePaths::PatternUnselected);
    for (QImageButton *button : m_buttons)
        button->setPixmap(unselected);
    // An exclusive group cannot uncheck its last button.
    m_pGroup->setExclusive(false);
    for (int i = 0; i < 8; ++i)
        m_buttons[i]->setChecked(i == id);
    m_pGroup->setExclusive(true);
    // For -1 or any id outside 0 to 7, no button is left checked or marked.
    if (id >= 0 && id <= 7)
        m_buttons[id]->setPixmap(Picture(ResourcePaths::PatternSelected));
}

void Frm_colortest::buttonGroupSlot(int id)
{
    // An id outside 0 to 7 clears the marks and sends nothing.
    if (id < 0 || id > 7) {
        showSelection(-1);
        return;
    }
    showSelection(id);
    // A pattern the processor refused is not shown as chosen: the mark goes
    // back to the one it took last.
    sendPattern(static_cast<uint16_t>(id + 1), false, kSetFailed, [this, id](int result) {
        // m_nShownId changes only on RC_OK, so after a refusal showSelection restores the previous
        // mark, or no mark if nothing was taken yet.
        if (result == RC_OK)
            m_nShownId = id;
        else
            showSelection(m_nShownId);
    });
}

void Frm_colortest::on_pushButton_clicked()
{
    close();
}

void Frm_colortest::closeEvent(QCloseEvent *event)
{
    // A true answer keeps the window open.
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    // Off whatever was chosen, also when nothing was: the processor may show
    // a pattern from before. The window closes once that is sent, so its box
    // stands alone.
    if (!m_bSwitchedOff && m_pController) {
        // The callback sets the flag whatever the result, so the close() inside it reaches
        // QWidget::closeEvent instead of sending again.
        const bool started = sendPattern(0, true, kOffFailed, [this](int) {
            m_bSwitchedOff = true;
            close();
        });
        // If sendPattern refused, for example because the worker is busy, the window closes
        // without switching the pattern off.
        if (started) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}

bool Frm_colortest::sendPattern(uint16_t pattern, bool boxWithoutParent, const char *failure,
                                std::function<void(int)> then)
{
    // When false is returned, the controller is left untouched and then never runs.
    if (!m_pController || m_pWorker->refuseWhileRunning(QString::fromUtf8(kWorkerBusyText)))
        return false;
    // Saved so a failed send leaves TestPattern as it was before this call.
    const uint16_t before = m_pController->TestPattern;
    // SetTestPattern takes no argument, so the value has to be in the controller before the job
    // starts.
    m_pController->TestPattern = pattern;
    // The job captures this local copy of the pointer, not this.
    JxKYRController *controller = m_pController;
    m_pWorker->run(controller, windowTitle(), [controller] { return controller->SetTestPattern(); },
                   [this, before, boxWithoutParent, failure, then = std::move(then)](int result) {
                       if (result != RC_OK) {
                           m_pController->TestPattern = before;
                           // With boxWithoutParent set, the box gets no parent, so it does not
                           // depend on the window that is about to close.
                           ShowInformation(boxWithoutParent ? nullptr : this, QString::fromUtf8(failure).arg(result));
                       }
                       // then runs after both success and failure, and receives the code.
                       if (then)
                           then(result);
                   });
    return true;
}
