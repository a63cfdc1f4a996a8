// The main window's window list: the list of open windows as tiles (and the
// tiles made ahead while the start-up connect runs), the windows put on the
// canvas, and the selection shared by canvas, list and source tree. The
// canvas itself is made in MainWindowCanvas.cpp; the panel of the selected
// window's attributes is MainWindowAttributes.cpp.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/common/UiText.h"
#include "ui/mainwindow/MainWindowSupport.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/UserModeTiles.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

QPixmap WindowTile(int index)
{
    QPixmap tile(68, 40);
    // From window 6 on the tile is black.
    tile.fill(index < static_cast<int>(std::size(kWindowTileColours)) ? QColor(QString::fromLatin1(kWindowTileColours[index]))
                                                                : QColor(Qt::black));
    QPainter painter(&tile);
    QFont font(QStringLiteral("Microsoft YaHei"), 13);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(tile.rect(), Qt::AlignCenter, QString::number(index + 1));
    return tile;
}

// A window tile shows its window's colour and number.
void ShowWindowTile(QImageUsermode &button, int index)
{
    const QString key = QStringLiteral("window/%1").arg(index);
    if (button.pictureKey() != key)
        button.setPixmap(WindowTile(index), false, key);
}

} // namespace

void MainWindow::rebuildWindowList()
{
    const uint16_t kept = m_winid;
    initWinList();
    SelectArea(kept);
}

JxKYRWindow *MainWindow::windowRecord(uint16_t index) const
{
    if (index >= ShownWindowCount(m_pController))
        return nullptr;
    return m_pController->CurrentMode->GetWindow(index);
}

void MainWindow::initWinList()
{
    QListWidget *list = ui->listPicArea;
    if (!m_pWinButtonGroup) {
        resetTileList(list, m_pWinButtonGroup);
        list->setWrapping(true);
        list->setSpacing(2);
        // Rows of tiles that do not fit (15 windows on a small screen) scroll.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        connect(m_pWinButtonGroup, &QButtonGroup::idClicked, this, &MainWindow::onGroupMemberClicked);
    }

    const int n = showsDeviceValues() ? ShownWindowCount(m_pController) : 0;
    std::vector<int> open;
    for (int i = 0; i < n; ++i)
        if (m_pController->CurrentMode->m_vecWindow[static_cast<std::size_t>(i)]->Window_Status == 1)
            open.push_back(i);
    // The tiles of windows that stay open stay; a tile's picture is its
    // window's colour and number, so only new tiles get one.
    SyncTileList(list, m_pWinButtonGroup, open, QSize(68, 56), [this](int i) {
        auto *button = static_cast<QImageUsermode *>(m_pSpareWindowTiles->take());
        ShowWindowTile(*button, i);
        return button;
    });
    for (const int i : open) {
        auto *button = static_cast<QImageUsermode *>(m_pWinButtonGroup->button(i));
        button->setName(WindowTexts::windowName(*m_pController->CurrentMode->m_vecWindow[static_cast<std::size_t>(i)], i));
    }
    m_nOpenWinCount = static_cast<int>(open.size());
    // The last open window is the selected one, its tile checked.
    if (!open.empty()) {
        m_winid = static_cast<uint16_t>(open.back());
        m_pWinButtonGroup->button(open.back())->setChecked(true);
    }
    ui->lbl_picarea_count->setText(Text("画面列表 ") + QStringLiteral("( ") + QString::number(m_nOpenWinCount) +
                                   QStringLiteral(" )"));
}

void MainWindow::initSpareTiles()
{
    QListWidget *windows = ui->listPicArea;
    // Spare k is what a list of every window takes for window k: it shows
    // that window's picture already.
    m_pSpareWindowTiles = std::make_unique<SpareTiles>([windows](int k) {
        // Made in the list's viewport, where setItemWidget puts it: a button
        // made without a parent has its style sheet worked out once more
        // when it moves in.
        auto *button = new QImageUsermode(0, 0, 68, 56, true, 0, windows->viewport());
        button->setGeometries(0, 0, 68, 40, 10, 40, 68, 16);
        button->setCheckable(true);
        button->setTextLayout(false);
        button->setStyleSheet(QString::fromLatin1(kTileButtonStyle));
        ShowWindowTile(*button, k);
        return button;
    });
    // Likewise spare k shows slot k + 1 as an empty one until a read says
    // otherwise.
    QListWidget *userModes = ui->listUserModle;
    m_pSpareUserModeTiles = std::make_unique<SpareTiles>([userModes](int k) {
        QImageUsermode *tile = NewUserModeTile(QRect(20, 72, 70, 16), userModes->viewport());
        ShowUserModeSlot(*tile, false, k + 1, false);
        return tile;
    });
    m_pSpareTileTimer = new QTimer(this);
    m_pSpareTileTimer->setInterval(0);
    connect(m_pSpareTileTimer, &QTimer::timeout, this, &MainWindow::makeSpareTile);
}

void MainWindow::makeTilesAhead()
{
    // Before the connect starts, which may replace the controller: as many
    // as the saved processor shows, or on a first start (no processor known
    // yet) as many as any processor may report.
    JxKYRController *c = g_pProject ? g_pProject->GetCurController() : nullptr;
    const bool known = c && c->GetProtocol() != KYR_PROTOCOL_BASE;
    m_nWindowTilesAhead = known ? ShownWindowCount(c) : static_cast<int>(KYR_MAX_WINDOWS);
    m_nUserModeTilesAhead = static_cast<int>(KYR_MAX_USER_MODES);
    if (known)
        m_nUserModeTilesAhead = std::min(m_nUserModeTilesAhead, static_cast<int>(c->UserModes.size()));
    m_pSpareTileTimer->start();
}

void MainWindow::makeSpareTile()
{
    // Only while the connect runs; its result takes them and lets go of the
    // rest.
    if (!m_pWorker->running() ||
        (!m_pSpareWindowTiles->makeOne(ui->listPicArea, m_nWindowTilesAhead) &&
         !m_pSpareUserModeTiles->makeOne(ui->listUserModle, m_nUserModeTilesAhead)))
        m_pSpareTileTimer->stop();
}

void MainWindow::dropSpareTiles()
{
    m_pSpareTileTimer->stop();
    m_pSpareWindowTiles->clear();
    m_pSpareUserModeTiles->clear();
}

void MainWindow::resetTileList(QListWidget *list, QButtonGroup *&group)
{
    list->clear();
    delete group;
    group = new QButtonGroup(this);
    group->setExclusive(true);
    SetUpTileList(list);
}

void MainWindow::initWinListshow()
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode || !showsDeviceValues())
        return;
    const QVector<WinShow_Info> records = m_pCanvas ? m_pCanvas->getWindows() : QVector<WinShow_Info>();
    mode->NormalizeWindowLevels();
    const int n = ShownWindowCount(m_pController);
    int lastOpen = -1;
    for (int i = 0; i < n; ++i) {
        m_winid = static_cast<uint16_t>(i);
        const bool open = mode->m_vecWindow[static_cast<std::size_t>(i)]->Window_Status == 1;
        emit picdata(i, open, records.value(i).texts.lock, false);
        if (open)
            lastOpen = i;
    }
    if (lastOpen >= 0)
        m_winid = static_cast<uint16_t>(lastOpen);
    if (m_pCanvas)
        m_pCanvas->selectWindow(m_winid);
}

void MainWindow::SelectArea(int index)
{
    // A canvas signal may name a window the records no longer hold.
    if (index != -1 && (index < 0 || index >= ShownWindowCount(m_pController)))
        return;
    if (index != -1) {
        m_winid = static_cast<uint16_t>(index);
        if (m_pCanvas) {
            m_pCanvas->selectWindow(index);
            // The list holds one button per active window, in index order.
            int position = -1;
            int active = 0;
            for (const WinShow_Info &record : m_pCanvas->getWindows()) {
                if (!record.texts.active)
                    continue;
                if (record.index == index)
                    position = active;
                ++active;
            }
            if (position >= 0 && position < ui->listPicArea->count())
                if (auto *button = qobject_cast<QAbstractButton *>(ui->listPicArea->itemWidget(ui->listPicArea->item(position))))
                    button->setChecked(true);
        }
        initWinAttributes();
    }

    // The window's source (or crop) becomes the tree's selection.
    const JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    JxKYRModeParas *mode = m_pController->CurrentMode.get();
    QModelIndex row;
    if (window->Window_CropStatus == 1) {
        const JxKYRCrop *crop = mode->GetCrop(window->Window_Source);
        if (!crop)
            return;
        m_nCropIndex = window->Window_Source;
        m_nSourceCrop_ID = crop->SourceCrop_ID;
        const int sourceRow = m_treeSourceIds.indexOf(crop->Source_ID);
        if (sourceRow < 0)
            return;
        // The crop's row among its source's crops, as the tree lists them.
        const std::vector<uint16_t> crops = m_pController->GetSourceCropList(crop->Source_ID);
        const auto at = std::find(crops.begin(), crops.end(), m_nCropIndex);
        if (at == crops.end())
            return;
        row = m_pSourceModel->index(static_cast<int>(at - crops.begin()), 0, m_pSourceModel->index(sourceRow, 0));
    } else {
        const int sourceRow = m_treeSourceIds.indexOf(window->Window_Source);
        if (sourceRow < 0)
            return;
        m_nSource_ID = window->Window_Source;
        row = m_pSourceModel->index(sourceRow, 0);
    }
    if (!row.isValid())
        return;
    // Marked, not made current: a drop selects the window under it first and
    // then binds the tree's current row, the one the drag started from.
    ui->treeView->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
}

void MainWindow::winIdValue(int id)
{
    if (id >= 0 && id < ShownWindowCount(m_pController))
        m_winid = static_cast<uint16_t>(id);
}

void MainWindow::onGroupMemberClicked(int num)
{
    if (num < 0 || num >= ShownWindowCount(m_pController))
        return;
    m_winid = static_cast<uint16_t>(num);
    if (m_pCanvas) {
        m_pCanvas->selectWindow(num);
        m_pCanvas->update();
    }
    initWinAttributes();
    SelectArea(num);
}

void MainWindow::slot_winListExpend()
{
    const bool shown = ui->frameright->isVisible();
    ui->frameright->setVisible(!shown);
    ui->widgetmidtopright->setVisible(shown);
}
