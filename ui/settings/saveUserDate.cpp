#include "ui/settings/saveUserDate.h"

#include "ui/widgets/QImageButton.h"

#include "JxCore/JxKYRController.h"

#include "ui_saveUserDate.h"

#include <QApplication>
#include <QEvent>
#include <QSignalBlocker>

saveUserDate::saveUserDate(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(new Ui::saveUserDate), m_pController(controller)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    // Made anew for every save: nothing of it outlives its closing.
    setAttribute(Qt::WA_DeleteOnClose, true);
    QListWidget *list = ui->listPicArea;
    list->clear();
    SetUpTileList(list);
    list->setWrapping(true);
    list->setSpacing(3);
    // Enter on the current tile picks it; moving with the arrow keys only
    // moves the current tile.
    connect(list, &QListWidget::activated, this, [this](const QModelIndex &index) { pickRow(index.row()); });
}

saveUserDate::~saveUserDate()
{
    delete ui;
}

void saveUserDate::setController(JxKYRController *controller)
{
    m_pController = controller;
    m_mapRows.clear();
    buildList(false);
}

void saveUserDate::buildList(bool emptyOnly)
{
    QListWidget *list = ui->listPicArea;
    // A rebuild reports nothing: only the operator's pick does.
    const QSignalBlocker block(list);
    m_userModes.refresh(m_pController);
    m_mapRows.clear();
    list->clear();
    if (m_userModes.empty()) {
        auto *item = new QListWidgetItem(QString::fromUtf8("当前无任何用户模式"), list);
        item->setTextAlignment(Qt::AlignCenter);
        item->setForeground(QColor(QStringLiteral("red")));
        item->setSizeHint(QSize(521, 390));
        return;
    }
    for (std::size_t i = 0; i < m_userModes.size(); ++i) {
        const bool used = m_userModes.used(i);
        if (emptyOnly && used)
            continue;
        m_mapRows[list->count()] = static_cast<int>(i);
        const QPixmap picture = UserModeTilePicture(used, static_cast<int>(i) + 1, 0);
        // The name's label reaches to the tile's right edge: "用户模式" with a
        // two-digit number is wider than 65 pixels in the interface's font.
        QImageUsermode *tile =
            MakeUserModeTile(picture, false, UserModeDisplayName(m_pController, i), QRect(30, 72, 72, 16));
        auto *item = new QListWidgetItem(list);
        item->setSizeHint(QSize(122, 90));
        list->setItemWidget(item, tile);
        const int row = list->count() - 1;
        connect(tile, &QAbstractButton::clicked, this, [this, row] { pickRow(row); });
    }
}

void saveUserDate::on_checkBox_stateChanged(int state)
{
    if (state == Qt::Checked)
        buildList(true);
    else if (state == Qt::Unchecked)
        buildList(false);
}

void saveUserDate::on_listPicArea_currentRowChanged(int currentRow)
{
    // Only follows the current tile: the arrow keys move it, and moving is
    // no choice, so nothing is reported (and nothing saved) here.
    const auto found = m_mapRows.constFind(currentRow);
    if (found != m_mapRows.constEnd())
        m_nSelected = found.value();
}

void saveUserDate::pickRow(int row)
{
    const auto found = m_mapRows.constFind(row);
    if (found == m_mapRows.constEnd())
        return;
    m_nSelected = found.value();
    // The popup goes before the save runs, so it never shows the slot as it
    // was before the save.
    close();
    emit saveuseid(m_nSelected);
}

bool saveUserDate::event(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && QApplication::activeWindow() != this)
        close();
    return QWidget::event(event);
}
