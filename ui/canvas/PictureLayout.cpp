/*
 * Edits the window layout of the controller's current mode through a layout model that the
 * controller creates, and sends it. open() first probes for such a model. It refuses, with a
 * message, a controller without one or a model that allows only free placement. The constructor
 * builds the model, and setupMode and refresh turn its mode and window count into the radio
 * buttons, the count combo, the canvas, the spin boxes and the button lists. Each later edit
 * changes the model and calls showWindowInfo to redraw from it. Apply copies the model into the
 * mode record and sends it on the worker; both a successful apply and a close report through
 * KYRwindowChange.
 */
#include "ui/canvas/PictureLayout.h"

#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRWinLayout.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/ScreenEditorFrame.h"
#include "ui/canvas/WinReset.h"
#include "ui/canvas/picLine.h"
#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/WorkerOwner.h"

#include "ui/common/UiText.h"
#include "ui_PictureLayout.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

const char PictureLayout::kNotSupported[] = "通讯协议不支持该功能! ";
const char PictureLayout::kFreeModeOnly[] = "当前条件下，仅支持任意画面布局模式!";

namespace {

const char kListScrollBar[] =
    "QScrollBar{background:transparent; width: 5px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}"
    "QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";
const char kTemplateButtonStyle[] =
    "QPushButton{border:0px solid green;}"
    "QPushButton:hover{border:0px;background-color:rgba(220, 220, 220, 255);}"
    "QPushButton:pressed{border:0px;background-color: #d0d67c;}"
    "QPushButton:checked{background-color:#cccccc;}";
const char kWindowButtonStyle[] =
    "QPushButton{border:0px solid blue;background:white;}"
    "QPushButton:hover{border:0px;background-color:rgba(220, 220, 220, 255);}"
    "QPushButton:pressed{border:0px;background-color: #d0d67c;}"
    "QPushButton:checked{background-color:#cccccc;}";
const char kChannelLimit[] = "画面布局的总通道数超出当前型号允许的最大通道数!";

// Tile colours of the window buttons by window position; from 6 on there is
// none and the tile stays black.
const char *const kTileColours[] = {"#bbb5f7", "#82c8df", "#b0ecf2", "#f2c883", "#ffbdcc", "#c5f5df"};

// True when any allowed mode other than 0 exists; mode 0 is the free placement that setupMode
// never picks.
bool HasModeBeyondFree(const JxKYRWinLayout &layout)
{
    const std::vector<uint16_t> modes = layout.GetAllowedModes();
    return std::any_of(modes.begin(), modes.end(), [](uint16_t m) { return m != 0; });
}

// A new layout model of the controller's current parameters; null for a
// controller without one.
std::unique_ptr<JxKYRWinLayout> MakeLayout(JxZController *controller)
{
    if (!controller || !controller->CurrentMode)
        return nullptr;
    JxKYRWinLayout *made = nullptr;
    // CreateLayout hands the model back through made; the unique_ptr takes ownership, and a made
    // that stays null gives null.
    controller->CreateLayout(controller->CurrentMode.get(), made);
    return std::unique_ptr<JxKYRWinLayout>(made);
}

// Items run left to right and wrap, with per-pixel horizontal scrolling and the given gap between
// them.
void SetupButtonList(QListWidget *list, int spacing)
{
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSpacing(spacing);
}

} // namespace

bool PictureLayout::canOpen(JxKYRController *controller)
{
    // The probe is made only for the check and is dropped on return; a controller that is no
    // JxZController also gets null and the not-supported box.
    const std::unique_ptr<JxKYRWinLayout> probe = MakeLayout(dynamic_cast<JxZController *>(controller));
    if (!probe) {
        ShowInformation(nullptr, Text(kNotSupported));
        return false;
    }
    if (!HasModeBeyondFree(*probe)) {
        ShowInformation(nullptr, Text(kFreeModeOnly));
        return false;
    }
    return true;
}

PictureLayout *PictureLayout::open(JxKYRController *controller)
{
    // Null after canOpen has shown its message; otherwise the caller connects to the new editor
    // and shows it.
    return canOpen(controller) ? new PictureLayout(controller) : nullptr;
}

PictureLayout::PictureLayout(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(new Ui::PictureLayout)
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::OwnFlags);
    setWindowTitle(Text("画面布局"));
    m_pWorker = WorkerOwner::overStatusLabel(this, ui->label_tishi);
    ui->listWidget_model->verticalScrollBar()->setStyleSheet(Text(kListScrollBar));
    ui->listWidget_win->verticalScrollBar()->setStyleSheet(Text(kListScrollBar));

    // Both layout buttons start disabled, and only the modes the model allows enable them below.
    ui->radioButton_split->setEnabled(false);
    ui->radioButton_float->setEnabled(false);
    ui->lineEdit->setReadOnly(true);
    ui->lineEdit->hide();
    {
        // Cleared with signals blocked so that on_comboBox_currentIndexChanged does not run before
        // the model exists.
        const QSignalBlocker blocker(ui->comboBox);
        ui->comboBox->clear();
    }

    m_pController = dynamic_cast<JxZController *>(controller);
    m_pMode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    m_pLayout = MakeLayout(m_pController);
    if (!m_pLayout || !m_pMode) {
        // Only reached by an opener that skipped canOpen: nothing to edit.
        ui->pushButton_apply->setEnabled(false);
        ui->widget_3->setEnabled(false);
        ShowStatusText(ui->label_tishi, Text(kNotSupported), false);
        return;
    }

    ui->label_21->setText(QStringLiteral("LED: %1x%2").arg(m_pMode->LED_W).arg(m_pMode->LED_H));
    // Mode 1 enables split and mode 2 floating, matching the radio handlers; other values enable
    // nothing.
    for (uint16_t mode : m_pLayout->GetAllowedModes()) {
        qCDebug(lcCanvas) << "wintypelist" << mode;
        if (mode == 1)
            ui->radioButton_split->setEnabled(true);
        else if (mode == 2)
            ui->radioButton_float->setEnabled(true);
    }
    // The spin box ranges come from the model, so an operator value can never exceed its maxima.
    ui->spinBox_Win_X->setRange(0, m_pLayout->GetMaxX());
    ui->spinBox_Win_Y->setRange(0, m_pLayout->GetMaxY());
    ui->spinBox_Win_W->setRange(0, m_pLayout->GetMaxWindowWidth());
    ui->spinBox_Win_H->setRange(0, m_pLayout->GetMaxWindowHeight());

    setupMode();
    ui->label_tishi->clear();
}

PictureLayout::~PictureLayout()
{
    delete ui;
}

void PictureLayout::setupMode()
{
    // canOpen refused models that allow free placement only; the layout keeps
    // its allowed modes, so only a mode beyond free placement is set here.
    const std::vector<uint16_t> allowed = m_pLayout->GetAllowedModes();
    uint16_t mode = m_pLayout->GetMode();
    // A mode of 0, or one no longer allowed, is replaced by the first non-zero allowed mode; e.g.
    // allowed {0, 2} with mode 0 becomes 2. If there is none, the mode is left as it is.
    if (mode == 0 || std::find(allowed.begin(), allowed.end(), mode) == allowed.end()) {
        const auto first = std::find_if(allowed.begin(), allowed.end(), [](uint16_t m) { return m != 0; });
        if (first != allowed.end()) {
            mode = *first;
            m_pLayout->SetMode(mode);
        }
    }

    // Any mode other than 2 shows split as checked; checking with the signal blocked keeps the
    // click handlers from setting the mode again.
    const bool floating = m_pLayout->GetMode() == 2;
    {
        QRadioButton *checked = floating ? ui->radioButton_float : ui->radioButton_split;
        const QSignalBlocker blocker(checked);
        checked->setChecked(true);
    }
    ui->label_9->setVisible(floating);
    ui->label_10->setVisible(floating);

    const uint16_t maxCount = m_pLayout->GetMaxWindowCount();
    ui->label_8->setText(Text("(当前模式最多支持") + QString::number(maxCount) + Text("画面)"));
    qCDebug(lcCanvas) << "maxwincount" << maxCount;
    {
        // Item i means i+1 windows, e.g. a maximum of 4 lists 1 to 4; refilling under the blocker
        // avoids a spurious count change.
        const QSignalBlocker blocker(ui->comboBox);
        ui->comboBox->clear();
        for (uint16_t n = 1; n <= maxCount; ++n)
            ui->comboBox->addItem(QString::number(n));
    }
    refresh();
}

void PictureLayout::refresh()
{
    const uint16_t maxCount = m_pLayout->GetMaxWindowCount();
    const uint16_t enabled = m_pLayout->GetWindowCount();
    // An enabled count of 0 becomes 1 and one above the maximum becomes the maximum, and either is
    // written back to the model; e.g. 9 enabled with a maximum of 4 sets 4.
    if (enabled > maxCount || enabled == 0) {
        m_nWinCount = enabled == 0 ? 1 : maxCount;
        m_pLayout->SetWindowCount(m_nWinCount);
    } else {
        m_nWinCount = enabled;
    }
    // Synced with signals blocked so that refresh does not re-enter
    // on_comboBox_currentIndexChanged.
    if (ui->comboBox->currentIndex() != m_nWinCount - 1) {
        const QSignalBlocker blocker(ui->comboBox);
        ui->comboBox->setCurrentIndex(m_nWinCount - 1);
    }

    // The canvas must exist before showWindowInfo sends rectangles to it and before takeSnapshot
    // grabs it for the template button.
    rebuildCanvas();
    showWindowInfo();
    takeSnapshot();
    fillTemplateList();
    fillWindowButtons();
    ui->label_14->hide();
    ui->listWidget_model->hide();
}

void PictureLayout::rebuildCanvas()
{
    // Every refresh connects to the canvas PlaceCanvas returns; with none, the editor still works,
    // and each later use checks m_pCanvas.
    m_pCanvas = PlaceCanvas(ui->scrollArea, m_pController, *m_pMode);
    if (!m_pCanvas)
        return;
    m_pCanvas->setLayoutPreview(true);
    m_pCanvas->setContextMenu(nullptr);
    connect(this, &PictureLayout::tmppicdata, m_pCanvas, &CustomWidget::tmppicdata);
    connect(m_pCanvas, &CustomWidget::SelectArea, this, &PictureLayout::SelectArea);

    // Only as many items as both the device's window limit and the model allow are added, e.g. 8
    // for a limit of 8 with 16 items; a device without caps adds none.
    const std::size_t limit = std::min<std::size_t>(m_pController->DeviceCaps ? m_pController->DeviceCaps->Range_Win_Count : 0,
                                                    m_pLayout->GetItemCount());
    for (std::size_t k = 0; k < limit; ++k) {
        const JxKYRWinLayoutItem &item = *m_pLayout->GetItem(k);
        m_pCanvas->addWindow(item.m_nX, item.m_nY, item.m_nW, item.m_nH, 0, 0, QColor(Qt::white),
                             QString::fromStdWString(item.m_strName));
        // Each addWindow is followed at once by tmppicdata for the same index, carrying the model
        // rectangle and enabled state.
        emit tmppicdata(static_cast<int>(k), item.IsEnabled(), true, true, item.m_nX, item.m_nY, item.m_nW,
                        item.m_nH);
    }
}

void PictureLayout::takeSnapshot()
{
    // Kept in memory for the template button; nothing is written to disk.
    m_thumbnail = m_pCanvas ? m_pCanvas->grab(m_pCanvas->getDrawRect()) : QPixmap();
}

void PictureLayout::fillTemplateList()
{
    // The old group goes and the list is cleared first, so repeated refreshes leave no stale
    // buttons or connections.
    delete m_pModelGroup;
    ui->listWidget_model->clear();
    m_pModelGroup = new QButtonGroup(this);
    m_pModelGroup->setExclusive(true);
    SetupButtonList(ui->listWidget_model, 6);

    // A single template button showing the scaled snapshot; clicking it only logs the id.
    auto *button = new QImageUsermode(0, 0, 102, 76, true, 0);
    button->setGeometries(5, 5, 90, 50, 5, 50, 90, 24);
    if (!m_thumbnail.isNull())
        button->setPixmap(m_thumbnail.scaled(90, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation), false);
    button->setText(Text("模板") + QStringLiteral("1"));
    button->setStyleSheet(Text(kTemplateButtonStyle));
    button->setCheckable(true);
    auto *item = new QListWidgetItem(ui->listWidget_model);
    item->setSizeHint(QSize(102, 76));
    ui->listWidget_model->setItemWidget(item, button);
    m_pModelGroup->addButton(button, 0);
    button->setChecked(true);
    connect(m_pModelGroup, &QButtonGroup::idClicked, this, &PictureLayout::onGroupMemberModelClicked);
}

void PictureLayout::fillWindowButtons()
{
    delete m_pWinGroup;
    ui->listWidget_win->clear();
    m_pWinGroup = new QButtonGroup(this);
    m_pWinGroup->setExclusive(true);
    SetupButtonList(ui->listWidget_win, 5);

    QFont font(QStringLiteral("Microsoft YaHei"), 8, 50, false);
    for (uint16_t k = 0; k < m_nWinCount; ++k) {
        QPixmap tile(40, 24);
        // Windows past the sixth get a black tile; e.g. k = 6, the seventh window, is black.
        tile.fill(k < std::size(kTileColours) ? QColor(kTileColours[k]) : QColor(Qt::black));
        {
            QPainter painter(&tile);
            painter.setPen(Qt::white);
            painter.setFont(font);
            painter.drawText(QRect(0, 0, 42, 26), Qt::AlignCenter, QString::number(k + 1));
        }
        auto *button = new QImageUsermode(0, 0, 52, 36, true, 1);
        button->setIconGeometry(4, 4, 42, 26);
        button->setPixmap(tile, false);
        button->setStyleSheet(Text(kWindowButtonStyle));
        button->setCheckable(true);
        auto *item = new QListWidgetItem(ui->listWidget_win);
        item->setSizeHint(QSize(52, 36));
        ui->listWidget_win->setItemWidget(item, button);
        // Button ids equal zero-based window positions, while the tile shows the position plus
        // one.
        m_pWinGroup->addButton(button, k);
    }
    if (QAbstractButton *first = m_pWinGroup->button(0))
        first->setChecked(true);
    connect(m_pWinGroup, &QButtonGroup::idClicked, this, &PictureLayout::onGroupMemberWinClicked);
}

void PictureLayout::sendLayoutRects()
{
    for (std::size_t k = 0; k < m_pLayout->GetItemCount(); ++k) {
        const JxKYRWinLayoutItem &item = *m_pLayout->GetItem(k);
        emit tmppicdata(static_cast<int>(k), item.IsEnabled(), true, true, item.m_nX, item.m_nY, item.m_nW,
                        item.m_nH);
    }
}

void PictureLayout::showWindowInfo()
{
    // A disabled selection other than window 0 walks down to the nearest enabled window, stopping
    // at 0; e.g. selection 3 with windows 3 and 2 disabled lands on 1.
    const JxKYRWinLayoutItem *selected = m_pLayout->GetItem(m_nSelected);
    if (selected && !selected->IsEnabled() && m_nSelected != 0) {
        uint16_t k = m_nSelected;
        while (k > 0 && !m_pLayout->GetItem(k)->IsEnabled())
            --k;
        m_nSelected = k;
        selected = m_pLayout->GetItem(k);
    }

    // All rectangles are resent, since a setter can move neighbours as well as the selected
    // window.
    sendLayoutRects();
    if (m_pCanvas)
        m_pCanvas->update();

    // With no item at the selection, the spin boxes and name keep their old values; setValue runs
    // under a blocker so that no value signal reaches a handler.
    if (selected) {
        const struct
        {
            QSpinBox *spin;
            uint16_t value;
        } boxes[] = {{ui->spinBox_Win_X, selected->m_nX},
                     {ui->spinBox_Win_Y, selected->m_nY},
                     {ui->spinBox_Win_W, selected->m_nW},
                     {ui->spinBox_Win_H, selected->m_nH}};
        for (const auto &b : boxes) {
            const QSignalBlocker blocker(b.spin);
            b.spin->setValue(b.value);
        }
        ui->label_17->setText(Text("画面名称: ") + QString::fromStdWString(selected->m_strName));
    }
    ui->label_Win_ID->setText(Text("画面ID: ") + QString::number(m_nSelected + 1));

    // While the channel limit is exceeded, apply is disabled and both warning labels show; the
    // check repeats after every edit because it goes through this method.
    const bool overLimit = m_pLayout->IsChannelLimitExceeded();
    ui->pushButton_apply->setEnabled(!overLimit);
    ui->label_12->setVisible(overLimit);
    ui->label_16->setVisible(overLimit);
}

void PictureLayout::on_pushButton_cancel_clicked()
{
    close();
}

void PictureLayout::on_pushButton_wenhao_clicked()
{
    (new picLine)->show();
}

void PictureLayout::on_pushButton_reset_clicked()
{
    auto *ask = new WinReset;
    // The layout is reset only if the question window emits ResetWindowLayout.
    connect(ask, &WinReset::ResetWindowLayout, this, &PictureLayout::ResetWindowLayout);
    ask->show();
}

void PictureLayout::ResetWindowLayout()
{
    if (!m_pLayout)
        return;
    // Reset changes the model only; showWindowInfo then redraws from it without rebuilding the
    // count, combo or buttons.
    m_pLayout->Reset();
    showWindowInfo();
    ShowStatusText(ui->label_tishi, Text("画面参数已复位! "), true);
}

void PictureLayout::onGroupMemberModelClicked(int id)
{
    qCDebug(lcCanvas) << "onGroupMemberModelClicked" << id;
}

void PictureLayout::onGroupMemberWinClicked(int id)
{
    if (!m_pLayout || id < 0)
        return;
    // Button ids are window positions, so the id selects the model item directly and the canvas
    // follows.
    m_nSelected = static_cast<uint16_t>(id);
    showWindowInfo();
    if (m_pCanvas)
        m_pCanvas->selectWindow(id);
}

void PictureLayout::SelectArea(int fselAreaIndex)
{
    qCDebug(lcCanvas) << "SelectArea"
             << "fselAreaIndex " << fselAreaIndex;
    if (fselAreaIndex == -1 || !m_pLayout || !m_pCanvas)
        return;
    // The area index is a window position, but the button is found by counting active windows
    // only; e.g. windows 0 and 2 active with 2 selected checks button 1.
    m_nSelected = static_cast<uint16_t>(fselAreaIndex);
    const QVector<WinShow_Info> windows = m_pCanvas->getWindows();
    int number = 0;
    for (int k = 0; k < windows.size(); ++k) {
        if (!windows[k].texts.active)
            continue;
        if (k == fselAreaIndex) {
            if (QAbstractButton *button = m_pWinGroup ? m_pWinGroup->button(number) : nullptr)
                button->setChecked(true);
            break;
        }
        ++number;
    }
    showWindowInfo();
    m_pCanvas->selectWindow(fselAreaIndex);
}

void PictureLayout::on_radioButton_split_clicked()
{
    if (!m_pLayout || m_pLayout->GetMode() == 1)
        return;
    // Switching mode runs setupMode, which refills the count combo and calls refresh, so canvas,
    // spin boxes and buttons are all rebuilt.
    uint16_t mode = 1;
    m_pLayout->SetMode(mode);
    setupMode();
    ShowStatusText(ui->label_tishi, Text("画面模式已设置为分割模式，并已刷新当前的参数! "), true);
}

void PictureLayout::on_radioButton_float_clicked()
{
    if (!m_pLayout || m_pLayout->GetMode() == 2)
        return;
    uint16_t mode = 2;
    m_pLayout->SetMode(mode);
    setupMode();
    ShowStatusText(ui->label_tishi, Text("画面模式已设置为浮动模式，并已刷新当前的参数! "), true);
}

void PictureLayout::on_comboBox_currentIndexChanged(int index)
{
    // Index -1 comes from clearing the combo, and the count already held is ignored.
    if (!m_pLayout || index == -1 || index + 1 == m_nWinCount)
        return;
    m_nWinCount = static_cast<uint16_t>(index + 1);
    // refresh then rebuilds the canvas and buttons from the model for the new count.
    m_pLayout->SetWindowCount(m_nWinCount);
    refresh();
    ShowStatusText(ui->label_tishi, Text("当前画面数量为") + QString::number(m_nWinCount) + Text("，并已重置画面布局 ！"), true);
}

// field names the item member to compare and setter the model method to call, so the four spin box
// slots share one path.
void PictureLayout::editWindowValue(QSpinBox *spin, uint16_t JxKYRWinLayoutItem::*field, WindowSetter setter)
{
    // Only an enabled window, and only a value that differs: the setter
    // clamps and, outside free placement, moves the neighbours with it.
    const JxKYRWinLayoutItem *item = m_pLayout ? m_pLayout->GetItem(m_nSelected) : nullptr;
    if (!item || !item->IsEnabled() || spin->value() == item->*field)
        return;
    (m_pLayout.get()->*setter)(m_nSelected, static_cast<uint16_t>(spin->value()));
    // Redrawing shows the clamped value back in the box and any neighbours the setter moved.
    showWindowInfo();
    ui->label_tishi->clear();
}

void PictureLayout::on_spinBox_Win_X_editingFinished()
{
    editWindowValue(ui->spinBox_Win_X, &JxKYRWinLayoutItem::m_nX, &JxKYRWinLayout::SetWindowX);
}

void PictureLayout::on_spinBox_Win_Y_editingFinished()
{
    editWindowValue(ui->spinBox_Win_Y, &JxKYRWinLayoutItem::m_nY, &JxKYRWinLayout::SetWindowY);
}

void PictureLayout::on_spinBox_Win_W_editingFinished()
{
    editWindowValue(ui->spinBox_Win_W, &JxKYRWinLayoutItem::m_nW, &JxKYRWinLayout::SetWindowWidth);
}

void PictureLayout::on_spinBox_Win_H_editingFinished()
{
    editWindowValue(ui->spinBox_Win_H, &JxKYRWinLayoutItem::m_nH, &JxKYRWinLayout::SetWindowHeight);
}

void PictureLayout::on_pushButton_apply_clicked()
{
    if (!m_pLayout)
        return;
    // A layout over the channel limit is refused with a box, and nothing is copied or sent.
    if (m_pLayout->IsChannelLimitExceeded()) {
        ShowInformation(nullptr, Text(kChannelLimit));
        return;
    }
    if (m_pWorker->refuseWhileRunning(Text(kWorkerBusyText)))
        return;
    // The model is copied into the mode record before the send, so the record holds the new layout
    // even if the send then fails.
    m_pController->CopyLayoutToParas(&m_pMode, m_pLayout.get());
    JxZController *controller = m_pController;
    // The send runs on the worker, and the second lambda receives its result; success reports 0
    // without cancel and closes the editor.
    m_pWorker->run(controller, Text("设置画面布局"), [controller] { return controller->SetWindowLayout(); },
                   [this](int result) {
                       // Kept for closeEvent, which reports the last result with cancel set.
                       m_nLastResult = result;
                       if (result == 0) {
                           ShowStatusText(ui->label_tishi, Text("设置画面布局成功!"), true);
                           emit KYRwindowChange(0, false);
                           close();
                       } else {
                           ShowStatusText(ui->label_tishi, Text("设置画面布局失败!"), false);
                       }
                   });
}

void PictureLayout::closeEvent(QCloseEvent *event)
{
    CommitFieldBeingEdited(this);
    // As in the LED dialog, the close is refused while the worker runs.
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    // Every accepted close reports here. After a successful apply this follows the earlier (0,
    // false) with (0, true), which LedScreenEdit's slot does not pass on.
    emit KYRwindowChange(m_nLastResult, true);
    event->accept();
}
