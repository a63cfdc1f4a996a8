/*
 * Builds the user-mode preview. setController fills the list with the used user modes and selects
 * one. Each selection decodes that mode's record from the controller, replaces the owned record,
 * and then rebuilds the picture, the detail labels and the window table from it, in that order.
 * The canvas reads the owned record, so every path that replaces or frees the record goes through
 * deleteCanvas first; deleteCanvas does nothing once the canvas is gone. List rows are tied to
 * user-mode positions only through m_mapRows.
 */
#include "ui/settings/User_preview.h"

#include "ui/canvas/CanvasControllerAccess.h"
#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/PaintWinShow.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/settings/GrabWidgetScreen.h"
#include "ui/settings/userItemWight.h"
#include "ui/widgets/QImageButton.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRParameter.h"

#include "ui/common/UiText.h"
#include "ui_User_preview.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidgetItem>

namespace {

// These style sheets give 10-pixel scroll bars with a rounded handle that darkens on hover. They
// are applied to the table and to both bars of the picture's scroll area.
const char kThinVertical[] =
    "QScrollBar:vertical{width: 10px; background: transparent;}"
    "QScrollBar::handle:vertical{background: lightgray; border-radius: 4px;}"
    "QScrollBar::handle:vertical:hover{background: gray;}"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical{background: transparent;}";
const char kThinHorizontal[] =
    "QScrollBar:horizontal{height: 10px; background: transparent;}"
    "QScrollBar::handle:horizontal{background: lightgray; border-radius: 4px;}"
    "QScrollBar::handle:horizontal:hover{background: gray;}"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal{background: transparent;}";

// The window tiles' colours; from the sixth window on all take the last.
QColor windowColour(std::size_t k)
{
    return QColor(QString::fromLatin1(kWindowTileColours[std::min<std::size_t>(k, 5)]));
}

// Gives "无" when the window shows no crop, and an empty string when its source has no crop or a
// crop of zero width or height. Otherwise it gives position and size: a 640 x 360 crop at 10,20
// reads "位置: [10,20] 大小：640 x360".
QString cropColumn(const JxKYRModeParas &mode, const JxKYRWindow &w)
{
    if (!w.ShowsCrop())
        return Text("无");
    const JxKYRCrop *crop = mode.GetCrop(w.Window_Source);
    if (!crop || crop->Crop_W == 0 || crop->Crop_H == 0)
        return QString();
    return Text("位置: [%1,%2] 大小：%3 x%4").arg(crop->Crop_X).arg(crop->Crop_Y).arg(crop->Crop_W).arg(crop->Crop_H);
}

} // namespace

User_preview::User_preview(JxKYRModeParas *paras, QWidget *parent)
    : QWidget(parent), ui(new Ui::User_preview), m_pParas(paras)
{
    ui->setupUi(this);
    setWindowTitle(Text("预览"));
    SetUpDialogWindow(this);

    QTableWidget *table = ui->tableWidget;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = table->horizontalHeader();
    header->setVisible(true);
    QFont headerFont = header->font();
    headerFont.setWeight(75);
    header->setFont(headerFont);
    // The last column, the crop text, takes the remaining width; the first three get the fixed
    // widths below.
    header->setStretchLastSection(true);
    header->setFixedHeight(30);
    header->setStyleSheet(QStringLiteral("border-bottom-width: 0.5px;border-style: outset;border-color: rgb(229,229,229);"));
    table->verticalHeader()->setDefaultSectionSize(50);
    table->setColumnWidth(0, 80);
    table->setColumnWidth(1, 180);
    table->setColumnWidth(2, 350);
    table->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kThinVertical));
    ui->scrollArea_2->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kThinVertical));
    ui->scrollArea_2->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(kThinHorizontal));
}

User_preview::~User_preview()
{
    // The canvas reads the shown record: it goes first.
    deleteCanvas();
    delete ui;
}

void User_preview::deleteCanvas()
{
    if (!m_pCanvas)
        return;
    // takeWidget releases the canvas from the scroll area before it is deleted. The pointer is
    // then nulled, so later calls (closeEvent, then the destructor) do nothing.
    if (ui->scrollArea_2->widget() == m_pCanvas)
        ui->scrollArea_2->takeWidget();
    delete m_pCanvas;
    m_pCanvas = nullptr;
}

void User_preview::setController(JxKYRController *controller, int currentIndex)
{
    m_pController = controller;
    m_nCurrentIndex = currentIndex;
    initUserModeListWight();
}

void User_preview::initUserModeListWight()
{
    QListWidget *list = ui->listWidget;
    int target = -1;
    {
        // Rows are selected once the list stands, not while it is filled.
        const QSignalBlocker block(list);
        list->clear();
        list->setStyleSheet(QStringLiteral("background-color:transparent"));
        SetUpTileList(list);
        list->setWrapping(true);
        list->setSpacing(2);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->setFocusPolicy(Qt::NoFocus);

        // The warning row gets no entry here, so selecting it loads nothing.
        m_mapRows.clear();
        m_userModes.refresh(m_pController);
        // With no controller or no user modes, a single warning row is shown. The return happens
        // inside the blocker, so nothing gets selected.
        if (!m_pController || m_pController->UserModes.empty()) {
            auto *item = new QListWidgetItem(QIcon(QString::fromUtf8(ResourcePaths::Warning)), Text("当前无用户模式"));
            item->setTextAlignment(Qt::AlignCenter);
            item->setForeground(QColor(QStringLiteral("red")));
            item->setSizeHint(QSize(140, 630));
            list->addItem(item);
            return;
        }
        for (std::size_t i = 0; i < m_userModes.size(); ++i) {
            // Only user modes that hold a setup get a row, so rows and positions differ. With
            // positions 0 and 2 used, row 1 maps to position 2 and shows the number 3.
            if (!m_userModes.used(i))
                continue;
            const int row = list->count();
            m_mapRows[row] = static_cast<int>(i);
            // target keeps the row of the mode passed to setController; when that mode has no row,
            // row 0 is taken below.
            if (target < 0 && static_cast<int>(i) == m_nCurrentIndex)
                target = row;
            auto *item = new QListWidgetItem(list);
            item->setSizeHint(QSize(140, 30));
            auto *row_widget = new userItemWight;
            row_widget->setNum(static_cast<int>(i) + 1);
            row_widget->setText(UserModeDisplayName(m_pController, i));
            list->setItemWidget(item, row_widget);
        }
        // The row is cleared while signals are blocked, so the selection made after the blocker
        // ends is a change and reaches on_listWidget_currentRowChanged.
        list->setCurrentRow(-1);
    }
    // When user modes exist but none is used, the list is empty and nothing is loaded.
    if (list->count() == 0)
        return;
    list->setCurrentRow(target < 0 ? 0 : target);
}

void User_preview::on_listWidget_currentRowChanged(int currentRow)
{
    // Row -1 and the warning row have no entry in m_mapRows.
    if (!m_mapRows.contains(currentRow) || !m_pController)
        return;
    const int index = m_mapRows.value(currentRow);

    bool valid = false;
    JxKYRModeParas *read = nullptr;
    const int rc = m_pController->GetKYRUserModeParas(static_cast<uint16_t>(index), valid, read);
    // The decoded record is owned from here on, so it is freed on every early return.
    std::unique_ptr<JxKYRModeParas> record(read);
    if (rc != 0 || !valid || !record) {
        // A mode that cannot be shown does not become current (the main
        // window opens no preview for such a mode either): the list goes back
        // to the mode on display, the one "调用" recalls. A click selects its
        // row after the change is reported, so that is undone once more when
        // the click is through.
        selectShownRow();
        QMetaObject::invokeMethod(this, &User_preview::selectShownRow, Qt::QueuedConnection);
        ShowInformation(nullptr, Text("用户模式不存在或者用户模式无参数! "));
        return;
    }
    m_nCurrentIndex = index;
    // The canvas reads the old record until it goes.
    deleteCanvas();
    m_pParas = std::move(record);

    const uint16_t ord = m_pController->UserMode_Ord;
    // A mode is in use when the controller's UserMode_Ord is nonzero and equals this mode's
    // UserMode_ID plus one. For example, ID 4 is in use when UserMode_Ord is 5.
    m_bInUse = ord != 0 && static_cast<std::size_t>(m_nCurrentIndex) < m_pController->UserModes.size() &&
               ord == m_pController->UserModes[static_cast<std::size_t>(m_nCurrentIndex)]->UserMode_ID + 1;
    // The order matters: initWinInfo draws into the canvas made here and counts the active
    // windows, and initTableWin sizes its rows by that count.
    initPreviewCanvas();
    initWinInfo();
    initTableWin();
}

void User_preview::selectShownRow()
{
    const QSignalBlocker block(ui->listWidget);
    // key() finds the row by position; -1, used when the shown mode has no row, clears the
    // selection. Signals are blocked so the record is not loaded again.
    ui->listWidget->setCurrentRow(m_mapRows.key(m_nCurrentIndex, -1));
}

void User_preview::initPreviewCanvas()
{
    deleteCanvas();
    m_pCanvas = new PaintWinShow(m_pParas.get(), 256, 256);
    // The painter's slot takes the first three of the signal's arguments.
    connect(this, &User_preview::picdata, m_pCanvas, &PaintWinShow::picdata);
    ui->scrollArea_2->setWidgetResizable(false);
    ui->scrollArea_2->setAlignment(Qt::AlignCenter);
    ui->scrollArea_2->setWidget(m_pCanvas);
    m_pCanvas->setFocusPolicy(Qt::NoFocus);

    const int w = m_pParas->LED_W, h = m_pParas->LED_H;
    const QSize area = ui->scrollArea->size();
    const QSize inner = ui->scrollArea_2->size();
    // The first test looks at the outer area, the division at the inner one.
    const float percent = (w < area.width() - 50 || h < area.height() - 50)
                              ? 100.0f
                              : static_cast<float>(CanvasGeometry::fitPercent(w, h, inner.width(), inner.height()));
    // The scale is 100 when the LED is more than 50 pixels smaller than the outer area in width or
    // in height; otherwise it comes from fitPercent on the inner area. A 1920 x 1080 LED in an 800
    // x 600 area fails both tests (1920 ≥ 750, 1080 ≥ 550), so it is scaled.
    m_pCanvas->setLedSize(w, h, percent);
    m_pCanvas->show();
}

void User_preview::initWinInfo()
{
    JxKYRModeParas &mode = *m_pParas;
    mode.NormalizeWindowLevels();
    // m_nWinCount counts only the windows with Window_Status 1 among the first n, where n is the
    // smaller of the controller's window limit and the record's window count.
    m_nWinCount = 0;
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(CanvasControllerAccess::windowCountLimit(m_pController)),
                              mode.m_vecWindow.size());
    for (std::size_t k = 0; k < n; ++k) {
        const JxKYRWindow &w = *mode.m_vecWindow[k];
        const bool active = w.Window_Status == 1;
        if (active)
            ++m_nWinCount;
        // Every window up to n is drawn, inactive ones too; picdata then tells the canvas, by
        // index, whether each one is active.
        m_pCanvas->addWindow(w.Window_X, w.Window_Y, w.Window_W, w.Window_H, 0, 0, windowColour(k),
                             QString::fromStdWString(w.Window_CustName));
        emit picdata(static_cast<int>(k), active, m_pController, false);
    }

    // This runs only after the controller was checked non-null. A position past the controller's
    // list shows the position itself as the ID, plus a generated name; the ID shown is one more
    // than the value.
    const std::size_t index = static_cast<std::size_t>(m_nCurrentIndex);
    const uint16_t id = index < m_pController->UserModes.size() ? m_pController->UserModes[index]->UserMode_ID
                                                                 : static_cast<uint16_t>(index);
    const bool named = index < m_pController->UserModes.size() &&
                       !m_pController->UserModes[index]->UserMode_CustName.empty();
    const QString name = named ? QString::fromStdWString(m_pController->UserModes[index]->UserMode_CustName)
                               : Text("用户模式") + QString::number(m_nCurrentIndex + 1);
    ui->label_name->setText(Text("ID: ") + QString::number(id + 1) + Text(" ") + Text("名称：") + name);
    ui->label_led->setText(Text("LED参数: ") + QString::number(mode.LED_W) + Text(" x") + Text(" ") +
                           QString::number(mode.LED_H));
    ui->label_wincount->setText(Text("画面总数: ") + QString::number(m_nWinCount));
    ui->label_user->setText(m_bInUse ? Text("状态：正在使用") : Text("状态：未使用"));
    ui->label_duibi->setText(Text("亮度: ") + QString::number(mode.Birghtness) + Text(" ") + Text("对比度: ") +
                             QString::number(mode.Contrast) + Text(" ") + Text("音量: ") +
                             QString::number(mode.Audio_Volume));
}

void User_preview::initTableWin()
{
    QTableWidget *table = ui->tableWidget;
    // clear() drops the header labels too, so they are set again on each rebuild.
    table->clear();
    table->setHorizontalHeaderLabels({Text("画面"), Text("信号源"), Text("画面参数"), Text("截取参数")});
    table->setRowCount(m_nWinCount);
    const JxKYRModeParas &mode = *m_pParas;
    int row = 0;
    // The active windows fill the rows in record order until the m_nWinCount rows are used.
    for (std::size_t k = 0; k < mode.m_vecWindow.size() && row < m_nWinCount; ++k) {
        const JxKYRWindow &w = *mode.m_vecWindow[k];
        if (w.Window_Status != 1)
            continue;
        // The source column is the picture's source text: a crop's name for
        // a crop, empty when the source is not in the list.
        WinText_Info texts;
        WindowTexts::fill(texts, mode, int(k), QString());
        const QString cells[4] = {
            WindowTexts::windowName(w, int(k)), texts.sourceText,
            Text("位置: [%1,%2] 大小：%3x%4").arg(w.Window_X).arg(w.Window_Y).arg(w.Window_W).arg(w.Window_H),
            cropColumn(mode, w)};
        for (int c = 0; c < 4; ++c)
            table->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem *item = table->item(r, c))
                item->setTextAlignment(Qt::AlignCenter);
}

void User_preview::on_pushButton_clicked()
{
    deleteCanvas();
    // The signal carries the user-mode position, not the list row.
    emit diaoyong(m_nCurrentIndex);
    close();
}

void User_preview::slotGrabWidgetScreen()
{
    if (m_pCanvas)
        m_snapshot = m_pCanvas->grab(m_pCanvas->getDrawRect());
}

void User_preview::on_pushButton_2_clicked()
{
    if (!m_pCanvas) {
        ShowInformation(this, Text("该用户模式下画面还未创建！"));
        return;
    }
    slotGrabWidgetScreen();
    if (m_snapshot.isNull()) {
        ShowInformation(this, Text("打开图像失败"), Text("打开图像失败!"));
        return;
    }
    // With no parent, the viewer fits itself to the active window's screen and is not deleted
    // along with this preview.
    auto *viewer = new GrabWidgetScreen(m_snapshot);
    viewer->show();
}

void User_preview::closeEvent(QCloseEvent *event)
{
    // The canvas goes when the window closes, so the destructor's later call finds nothing to
    // delete.
    deleteCanvas();
    QWidget::closeEvent(event);
}
