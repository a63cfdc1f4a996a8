// The main window's source tree and crops: building the tree of sources and
// their crops from the current mode, selecting a row, binding a source or crop
// to the selected window by double click or drop, the tree's context menu, and
// the dialogs it opens (new and edited crops, EDID, VGA correction, renaming a
// source, crop or user mode) with the texts of their results.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/common/ResourcePaths.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/mainwindow/MainWindowSupport.h"
#include "ui/settings/Frm_edidpara.h"
#include "ui/settings/Frm_fastchange.h"
#include "ui/settings/Frm_inputcrop.h"
#include "ui/settings/Frm_vgacorrect.h"
#include "ui/settings/RenameDialog.h"
#include "ui/texts/SourceDisplayName.h"
#include "ui/widgets/QImageTreeItem.h"

#include "ui_MainWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>

#include <functional>
#include <iterator>
#include <vector>

namespace {

// Connector pictures by Source_Type: with and without a live signal.
struct SourceIcon
{
    const char *live;
    const char *dead;
};
const SourceIcon kSourceIcons[] = {
    {nullptr, nullptr},
    {ResourcePaths::SourceDp, ResourcePaths::SourceDpNoSignal},
    {ResourcePaths::SourceHdmi13, ResourcePaths::SourceHdmi13NoSignal},
    {ResourcePaths::SourceDvi, ResourcePaths::SourceDviNoSignal},
    {ResourcePaths::SourceVga, ResourcePaths::SourceVgaNoSignal},
    {ResourcePaths::SourceCv, ResourcePaths::SourceCvNoSignal},
    {ResourcePaths::SourceExt, ResourcePaths::SourceExtNoSignal},
    {ResourcePaths::SourceUsb, ResourcePaths::SourceUsbNoSignal},
    {ResourcePaths::SourceHdmi20, ResourcePaths::SourceHdmi20NoSignal},
    {ResourcePaths::SourceHdmi13, ResourcePaths::SourceHdmi13NoSignal},
};

const char *SourceIconPath(uint16_t type, bool live)
{
    if (type >= std::size(kSourceIcons))
        return nullptr;
    return live ? kSourceIcons[type].live : kSourceIcons[type].dead;
}

QString SignalText(const SignalInfo &signal)
{
    return QStringLiteral("%1x%2@%3Hz").arg(signal.Width).arg(signal.Height).arg(signal.Freq);
}

// A tree row: the item's size, and the widget drawn over it with its icon,
// name and info line.
struct TreeRowGeometry
{
    QSize hint;
    QSize widget;
    QRect icon;
    QRect name;
    QRect info;
};
const TreeRowGeometry kSourceRow{{160, 55}, {160, 55}, {0, 9, 56, 36}, {61, 6, 100, 25}, {61, 28, 100, 25}};
const TreeRowGeometry kCropRow{{140, 45}, {200, 45}, {0, 16, 8, 8}, {20, 2, 150, 16}, {20, 23, 150, 16}};

// The widget drawn over a tree row, brought up to date by fill: the one it
// has, or a new one.
void FillTreeRow(QTreeView *tree, QStandardItem *item, const TreeRowGeometry &g,
                 const std::function<void(QImageTreeItem &)> &fill)
{
    if (auto *row = qobject_cast<QImageTreeItem *>(tree->indexWidget(item->index()))) {
        fill(*row);
        return;
    }
    item->setSizeHint(g.hint);
    item->setEditable(false);
    // Made in the view's viewport, where setIndexWidget puts it: a widget
    // that moves there from no parent has its style worked out once more,
    // with its three labels. Filled before the view shows it, which works
    // out the style of the texts' labels: filled after, once more.
    auto *row = new QImageTreeItem(0, 0, g.widget.width(), g.widget.height(), false, tree->viewport());
    row->setIconGeometry(g.icon.x(), g.icon.y(), g.icon.width(), g.icon.height());
    row->setNameGeometry(g.name.x(), g.name.y(), g.name.width(), g.name.height());
    row->setInfoGeometry(g.info.x(), g.info.y(), g.info.width(), g.info.height());
    fill(*row);
    tree->setIndexWidget(item->index(), row);
}

// A source's row, filled anew; true when the source has a live signal.
bool FillSourceRow(QTreeView *tree, QStandardItem *item, const JxKYRSource &source, const QString &name)
{
    SignalInfo signal;
    const bool live = source.GetSignal(signal);
    FillTreeRow(tree, item, kSourceRow, [&](QImageTreeItem &row) {
        const char *icon = SourceIconPath(source.Source_Type, live);
        row.setIconPath(icon ? QString::fromUtf8(icon) : QString());
        row.setTexts(name + QLatin1Char(' '), live ? SignalText(signal) : Text("无信号"), live);
    });
    return live;
}

// The crop rows under a source's row, one for each of its crops (cropList:
// the source's crop list) that the mode holds, in the list's order; rows
// beyond them go. Under a source without a live signal a crop shows its
// size, where it has one, and no name.
void FillCropRows(QTreeView *tree, QStandardItem *item, const JxKYRModeParas &mode, const std::vector<uint16_t> &cropList,
                  bool sourceLive)
{
    std::vector<uint16_t> crops;
    for (uint16_t c : cropList)
        if (mode.GetCrop(c))
            crops.push_back(c);
    const int cropCount = static_cast<int>(crops.size());
    if (item->rowCount() > cropCount)
        item->removeRows(cropCount, item->rowCount() - cropCount);
    for (int k = 0; k < cropCount; ++k) {
        const uint16_t c = crops[static_cast<std::size_t>(k)];
        const JxKYRCrop &crop = *mode.GetCrop(c);
        bool cropLive = false;
        SignalInfo size;
        mode.GetCropSignalInfo(c, cropLive, size);
        QStandardItem *child = item->child(k);
        if (!child) {
            child = new QStandardItem;
            item->appendRow(child);
        }
        const QString cropName = crop.Crop_CustName.empty() ? DefaultCropName(crop, mode)
                                                            : WStringToQString(crop.Crop_CustName) + QLatin1Char(' ');
        FillTreeRow(tree, child, kCropRow, [&](QImageTreeItem &cropRow) {
            cropRow.setIconPath(QString::fromUtf8(cropLive ? ResourcePaths::CropLive : ResourcePaths::CropNoSignal));
            if (sourceLive)
                cropRow.setTexts(cropName, SignalText(size), true);
            else if (crop.Crop_W != 0 && crop.Crop_H != 0)
                cropRow.setTexts(QString(), QStringLiteral("%1x%2").arg(crop.Crop_W).arg(crop.Crop_H), true);
            else
                cropRow.setTexts(QString(), QString(), true);
        });
    }
}

const char kVgaMenuText[] = "VGA校正";
constexpr uint16_t kVgaSourceType = 4;

} // namespace

void MainWindow::initSourceTree()
{
    QTreeView *tree = ui->treeView;
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->header()->hide();
    tree->setIconSize(QSize(38, 14));
    m_treeSourceIds.clear();

    // Without a project there is no controller; its records give the rows.
    // Not connected, the inputs' names and signals are nobody's report.
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode || mode->m_vecSource.empty() || !showsDeviceValues()) {
        m_pSourceModel->clear();
        tree->expandAll();
        return;
    }

    // The last source row ends current. A view scrolls to its current row,
    // and a hidden one on its next show: without the scrolling, the
    // operator meets the list at its first source.
    const bool autoScroll = tree->hasAutoScroll();
    tree->setAutoScroll(false);
    // The rows that are there already are filled anew, in place: a read
    // makes widgets only for sources and crops that are new, and takes away
    // those of the ones that went.
    tree->selectionModel()->clearSelection();
    const int sourceCount = static_cast<int>(mode->m_vecSource.size());
    if (m_pSourceModel->rowCount() > sourceCount)
        m_pSourceModel->removeRows(sourceCount, m_pSourceModel->rowCount() - sourceCount);

    const QStringList names = SourceDisplayNames(mode->m_vecSource);
    QStandardItem *item = nullptr;
    for (int p = 0; p < sourceCount; ++p) {
        const JxKYRSource &source = *mode->m_vecSource[static_cast<std::size_t>(p)];
        const QString name = names.at(p);
        qCDebug(lcShell) << "sourcename" << name;
        m_treeSourceIds << source.Source_ID;
        item = m_pSourceModel->item(p);
        if (!item) {
            item = new QStandardItem;
            m_pSourceModel->appendRow(item);
        }
        const bool live = FillSourceRow(tree, item, source, name);
        FillCropRows(tree, item, *mode, m_pController->GetSourceCropList(source.Source_ID), live);
    }
    if (item)
        tree->setCurrentIndex(item->index());
    tree->setAutoScroll(autoScroll);
    tree->expandAll();
    tree->scrollToTop();
}

bool MainWindow::takeTreeSource(const QModelIndex &index, const JxKYRSource *&source)
{
    source = nullptr;
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode || !index.isValid())
        return false;
    const int sourceRow = index.parent().isValid() ? index.parent().row() : index.row();
    if (sourceRow < 0 || sourceRow >= m_treeSourceIds.size())
        return false;
    m_nSource_ID = m_treeSourceIds.at(sourceRow);
    source = mode->GetSource(static_cast<std::size_t>(sourceRow));
    return true;
}

void MainWindow::on_treeView_clicked(const QModelIndex &index)
{
    const JxKYRSource *source = nullptr;
    if (!takeTreeSource(index, source))
        return;
    if (!index.parent().isValid()) {
        m_nSource_Type = source ? source->Source_Type : 0;
        m_bCropSelected = false;
        return;
    }
    const std::vector<uint16_t> crops = m_pController->GetSourceCropList(static_cast<uint16_t>(m_nSource_ID));
    if (index.row() >= static_cast<int>(crops.size())) {
        showStatus(Text("当前截取id超限! "), false);
        qCDebug(lcShell) << "当前截取id超限" << index.row();
        return;
    }
    m_nCropIndex = crops[static_cast<std::size_t>(index.row())];
    m_nSource_Type = source ? source->Source_Type : 0;
    m_bCropSelected = true;
}

void MainWindow::on_treeView_doubleClicked(const QModelIndex &index)
{
    if (!ModeOf(m_pController) || !index.isValid())
        return;
    const bool cropRow = index.parent().isValid();
    on_treeView_clicked(index);
    // A crop row beyond its source's crops left the selection as it was:
    // nothing to bind, only the redraw.
    if (cropRow && index.row() >= static_cast<int>(m_pController->GetSourceCropList(
                                       static_cast<uint16_t>(m_nSource_ID)).size())) {
        if (m_pCanvas && selectedWindowRecord()) {
            emit picdata(m_winid, true, m_pCanvas->getWindows().value(m_winid).texts.lock, false);
            m_pCanvas->selectWindow(m_winid);
        }
        return;
    }
    assignTreeSource(cropRow, false);
}

void MainWindow::dropevent()
{
    if (!ModeOf(m_pController))
        return;
    // The drag started on the tree's current row: take it as clicked.
    on_treeView_clicked(ui->treeView->currentIndex());
    assignTreeSource(m_bCropSelected, true);
}

void MainWindow::assignTreeSource(bool crop, bool fromDrop)
{
    JxKYRWindow *window = selectedWindowRecord();
    if (!window)
        return;
    // A binding the processor refused leaves the window showing what it
    // showed, in the records as on the canvas.
    const uint16_t oldSource = window->Window_Source;
    const uint16_t oldCropStatus = window->Window_CropStatus;
    const uint16_t id = crop ? m_nCropIndex : static_cast<uint16_t>(m_nSource_ID);
    const uint16_t index = m_winid;
    runDeviceOperation(Text("设置当前选中画面的信号源"),
                       [index, id, crop](JxKYRController *c) { return c->SetWinSource(index, id, crop); },
                       [this, crop, fromDrop, oldSource, oldCropStatus](int r) {
                           showSourceAssigned(r, crop, fromDrop, oldSource, oldCropStatus);
                       });
}

void MainWindow::showSourceAssigned(int r, bool crop, bool fromDrop, uint16_t oldSource, uint16_t oldCropStatus)
{
    if (r != RC_OK) {
        if (JxKYRWindow *still = selectedWindowRecord()) {
            still->Window_Source = oldSource;
            still->Window_CropStatus = oldCropStatus;
        }
        if (r == RC_SOURCE_IN_USE) {
            ShowInformation(nullptr, Text("当前信号源已被占用"));
            showStatus(Text("当前信号源已被占用! "), false);
        } else {
            showStatus(Text("设置当前选中画面的信号源失败! "), false);
        }
        return;
    }
    if (!fromDrop)
        initSourceTree();
    showStatus(crop && !fromDrop ? Text("设置当前选中画面的截取信号源成功! ")
                                 : Text("设置当前选中画面的信号源成功! "), true);
    if (m_pCanvas && selectedWindowRecord()) {
        emit picdata(m_winid, true, m_pCanvas->getWindows().value(m_winid).texts.lock, false);
        m_pCanvas->selectWindow(m_winid);
    }
    // The rebuilt tree ends on its last source: the row of what the window
    // shows now is marked and brought into view again.
    SelectArea(m_winid);
    if (!fromDrop && ui->treeView->selectionModel()->hasSelection())
        ui->treeView->scrollTo(ui->treeView->selectionModel()->selectedIndexes().constFirst());
}

void MainWindow::on_treeView_customContextMenuRequested(const QPoint &pos)
{
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
    // The menu acts on the row under the pointer; an empty spot has none.
    const QModelIndex index = ui->treeView->indexAt(pos);
    const JxKYRSource *source = nullptr;
    if (!takeTreeSource(index, source))
        return;
    ui->treeView->setCurrentIndex(index);
    const bool cropRow = index.parent().isValid();
    m_nSource_Type = source ? source->Source_Type : 0;
    const bool cropEnabled = source && source->IsCropEnabled();
    const bool edidEnabled = source && source->IsEdidEnabled();

    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFixedWidth(100);
    if (!cropRow) {
        m_bRenameSource = true;
        connect(menu->addAction(Text("重命名")), &QAction::triggered, this, &MainWindow::slot_rename);
        if (cropEnabled)
            connect(menu->addAction(Text("新增截取")), &QAction::triggered, this, &MainWindow::slot_inputcorp);
        if (m_nSource_Type == kVgaSourceType)
            connect(menu->addAction(Text(kVgaMenuText)), &QAction::triggered, this, &MainWindow::slot_vgacorrect);
        if (edidEnabled)
            connect(menu->addAction(Text("EDID设置")), &QAction::triggered, this, &MainWindow::slot_edidset);
    } else {
        const std::vector<uint16_t> crops = m_pController->GetSourceCropList(static_cast<uint16_t>(m_nSource_ID));
        if (index.row() < static_cast<int>(crops.size())) {
            m_nCropIndex = crops[static_cast<std::size_t>(index.row())];
            m_bRenameCrop = true;
            connect(menu->addAction(Text("删除")), &QAction::triggered, this, &MainWindow::slot_deletecrop);
            connect(menu->addAction(Text("重命名")), &QAction::triggered, this, &MainWindow::slot_rename);
            connect(menu->addAction(Text("修改截取")), &QAction::triggered, this, &MainWindow::slot_modifycrop);
        } else {
            qCDebug(lcShell) << "当前截取id超限" << index.row();
        }
    }
    qCDebug(lcShell) << "m_CropEnable " << cropEnabled << "m_EDIDEnable " << edidEnabled;
    menu->popup(ui->treeView->viewport()->mapToGlobal(pos));
}

void MainWindow::slot_inputcorp()
{
    if (!ModeOf(m_pController))
        return;
    // The new crop's place and number are found on the worker and taken here.
    auto place = std::make_shared<std::pair<uint16_t, uint16_t>>(m_nCropIndex, m_nSourceCrop_ID);
    const auto source = static_cast<uint16_t>(m_nSource_ID);
    runDeviceOperation(Text("新增截取"),
                       [source, place](JxKYRController *c) { return c->AddCrop(source, place->first, place->second); },
                       [this, place](int r) {
                           m_nCropIndex = place->first;
                           m_nSourceCrop_ID = place->second;
                           showCropAdded(r);
                       });
}

void MainWindow::showCropAdded(int r)
{
    qCDebug(lcShell) << "cropid  " << m_nCropIndex << "sourcecropid  " << m_nSourceCrop_ID;
    switch (r) {
    case RC_OK:
        openCropDialog(true);
        return;
    case RC_CROP_NOT_SUPPORTED:
        showStatus(Text("当前信源不支持截取功能! "), false);
        return;
    case RC_CROP_INDEX:
        ShowInformation(nullptr, Text("已添加的截取个数达到最大值，无法再新增"));
        showStatus(Text("已添加的截取个数达到最大值，无法再新增! "), false);
        return;
    case RC_NOT_SUPPORTED:
        showStatus(Text("通讯协议不支持该功能! "), false);
        return;
    case RC_SOURCE_NOT_FOUND:
        showStatus(Text("当前信号源不存在，无法新增截取! "), false);
        return;
    default:
        showStatus(Text("新增截取失败! (错误码: %1)").arg(r), false);
        return;
    }
}

void MainWindow::slot_modifycrop()
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    if (!mode || !mode->GetCrop(m_nCropIndex))
        return;
    // A source that lost what made it croppable (no signal, EDID width 0)
    // offers no rectangle to edit.
    CropRange_Info range;
    if (m_pController->GetCropRange(mode, static_cast<uint16_t>(m_nSource_ID), range) != RC_OK) {
        showStatus(Text("当前信源不支持截取功能! "), false);
        return;
    }
    openCropDialog(false);
}

void MainWindow::openCropDialog(bool isNew)
{
    auto *dialog = new Frm_inputcrop(m_pController, m_nSource_ID, m_nSourceCrop_ID, m_nCropIndex, nullptr);
    dialog->initCroppara(isNew);
    dialog->setWindowTitle(isNew ? Text("新增截取") : Text("修改截取"));
    connect(dialog, &Frm_inputcrop::cropEdit, this, &MainWindow::cropEdit);
    connect(dialog, &Frm_inputcrop::cropNameEdit, this, &MainWindow::cropNameEdit);
    connect(dialog, &Frm_inputcrop::cropCancelled, this, &MainWindow::refreshAfterSourceEdit);
    connect(dialog, &Frm_inputcrop::nameListFailed, this, &MainWindow::slot_namelist_failed);
    connect(dialog, &Frm_inputcrop::nameNotSaved, this, &MainWindow::slot_nameNotSaved);
    dialog->show();
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}

void MainWindow::slot_deletecrop()
{
    if (!ModeOf(m_pController))
        return;
    const uint16_t crop = m_nCropIndex;
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
    runDeviceOperation(Text("删除截取"), [crop](JxKYRController *c) { return c->DeleteCrop(crop); }, [this](int r) {
        showResult(r, "删除截取成功! ", "删除截取失败! ");
        refreshAfterSourceEdit();
    });
}

void MainWindow::refreshAfterSourceEdit()
{
    initSourceTree();
    const uint16_t kept = m_winid;
    initWinListshow();
    SelectArea(kept);
}

void MainWindow::cropEdit(bool ok)
{
    refreshAfterSourceEdit();
    showStatus(ok ? Text("视频处理器设置截取参数成功! ") : Text("视频处理器设置截取参数失败! "), ok);
}

void MainWindow::cropNameEdit(bool cropOk, bool nameOk)
{
    refreshAfterSourceEdit();
    const char *text = cropOk ? (nameOk ? "视频处理器设置截取参数成功,并且截取信号源名称修改成功! "
                                        : "视频处理器设置截取参数成功,但是截取信号源名称修改失败!! ")
                              : (nameOk ? "视频处理器设置截取参数失败,但是截取信号源名称修改成功! "
                                        : "视频处理器设置截取参数失败,并且截取信号源名称修改失败!! ");
    showStatus(Text(text), cropOk && nameOk);
}

void MainWindow::slot_edidset()
{
    if (!ModeOf(m_pController))
        return;
    auto *dialog = new Frm_edidpara(m_pController, m_nSource_ID, m_nSource_Type, nullptr);
    dialog->initEdidpara();
    dialog->show();
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}

void MainWindow::slot_vgacorrect()
{
    Frm_vgacorrect::open(m_pController, m_nSource_ID);
}

void MainWindow::on_pushButton_fast_cut_clicked()
{
    Frm_fastchange::open();
}

void MainWindow::slot_rename()
{
    QString name;
    JxKYRModeParas *mode = ModeOf(m_pController);
    uint16_t index = 0;
    if (mode && m_bRenameSource && mode->FindSourceIndex(static_cast<uint16_t>(m_nSource_ID), index)) {
        name = SourceDisplayName(mode->m_vecSource, index);
    } else if (mode && m_bRenameCrop && mode->GetCrop(m_nCropIndex)) {
        const JxKYRCrop &crop = *mode->GetCrop(m_nCropIndex);
        name = crop.Crop_CustName.empty()
                   ? DefaultCropName(SourceDisplayNameById(*mode, static_cast<uint16_t>(m_nSource_ID)),
                                     crop.SourceCrop_ID)
                   : WStringToQString(crop.Crop_CustName);
    } else if (m_pController && m_bRenameUserMode && m_nUserModeIndex < m_pController->UserModes.size()) {
        const JxKYRUserMode &userMode = *m_pController->UserModes[m_nUserModeIndex];
        name = userMode.UserMode_CustName.empty() ? Text("用户模式") + QString::number(m_nUserModeIndex + 1)
                                                  : WStringToQString(userMode.UserMode_CustName);
    }
    // Application-modal; deletes itself when closed.
    auto *dialog = new RenameDialog(nullptr);
    dialog->setName(name);
    connect(dialog, &RenameDialog::renameFinished, this, &MainWindow::slot_renameMenuFinished);
    connect(dialog, &RenameDialog::renameClose, this, &MainWindow::slot_renameMenuClose);
    dialog->show();
}

void MainWindow::slot_renameMenuFinished(const QString &name)
{
    JxKYRModeParas *mode = ModeOf(m_pController);
    // The name goes to the processor's name list on the worker; the views
    // follow its result.
    auto rename = [this, &name](int16_t kind, uint16_t item, std::function<void(int)> show) {
        if (!renameOnProcessor(Text("重命名"), kind, item, name, [this, show](int r) {
                show(r);
                refreshAfterSourceEdit();
            }))
            refreshAfterSourceEdit();
    };
    if (mode && m_bRenameSource) {
        rename(0, static_cast<uint16_t>(m_nSource_ID), [this](int r) {
            showResult(r, "信号源名称重命名成功! ", "信号源名称重命名失败! ");
        });
    } else if (mode && m_bRenameCrop && mode->GetCrop(m_nCropIndex)) {
        rename(3, m_nCropIndex, [this](int r) {
            showResult(r, "截取信号源名称重命名成功! ", "截取信号源名称重命名失败! ");
        });
    } else if (m_pController && m_bRenameUserMode && m_nUserModeIndex < m_pController->UserModes.size()) {
        const QString number = QString::number(m_nUserModeIndex + 1);
        rename(1, m_nUserModeIndex, [this, number](int r) {
            if (r == RC_OK) {
                initUserModeList();
                showStatus(Text("用户模式") + number + Text("名称重命名成功! "), true);
            } else {
                showStatus(Text("用户模式") + number + Text("名称重命名失败! "), false);
            }
        });
    } else {
        refreshAfterSourceEdit();
    }
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}

void MainWindow::slot_renameMenuClose()
{
    m_bRenameSource = m_bRenameCrop = m_bRenameUserMode = false;
}
