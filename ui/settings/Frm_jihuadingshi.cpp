/*
 * Builds the scheduled-task and timed-switching page. An exclusive two-button group switches the
 * stacked widget by button id. The constructor then draws buttons and one-pixel lines on both
 * frames and sets up both tables and the list empty. Read-back and apply only empty the tables
 * again and show the notices. Two other buttons each open a new parentless add form, and only the
 * newest is remembered, through a QPointer.
 */
#include "ui/settings/Frm_jihuadingshi.h"

#include "ui/common/ResourcePaths.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/settings/Frm_dingshi_add.h"
#include "ui/settings/Frm_jihua_add.h"
#include "ui/settings/ScheduleWidgets.h"

#include "ui/common/UiText.h"
#include "ui_Frm_jihuadingshi.h"

#include <QButtonGroup>
#include <QHeaderView>

namespace {

// Opaque black text, a light grey grid and a white background, each colour
// written as its hexadecimal ARGB word.
QString TableStyle()
{
    // With field width 0 and base 16, each word prints as its lowercase hex digits, e.g.
    // 0xffcccccc becomes #ffcccccc.
    return QStringLiteral("color:#%1 ;gridline-color:#%2 ;background:#%3 ;selection-color:white;"
                          "selection-background-color:blue;border:none;"
                          "font-family:Microsoft YaHei, Microsoft YaHei-Regular;font-size:13px;")
        .arg(0xff000000u, 0, 16)
        .arg(0xffccccccu, 0, 16)
        .arg(0xffffffffu, 0, 16);
}

// The column count follows the width list, so six widths give six columns of those pixel widths;
// rowHeight becomes the default height of every row.
void InitTable(QTableWidget *table, const std::initializer_list<int> &widths, int rowHeight)
{
    table->setColumnCount(int(widths.size()));
    table->setFocusPolicy(Qt::NoFocus);
    // clear() removes the items and header labels but keeps the column count set just above.
    table->clear();
    table->setStyleSheet(TableStyle());
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setFixedHeight(30);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    int column = 0;
    for (int width : widths)
        table->setColumnWidth(column++, width);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No rows: nothing is known about the processor's tasks or lists.
    table->setRowCount(0);
}

} // namespace

Frm_jihuadingshi::Frm_jihuadingshi(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::Frm_jihuadingshi>())
{
    ui->setupUi(this);
    SetUpDialogWindow(this);

    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    m_pGroup->addButton(ui->btn_jihua, 0);
    m_pGroup->addButton(ui->btn_dingshi, 1);
    // idClicked hands over the button id, which onGroupMemberClicked uses unchanged as the page
    // index, so ids 0 and 1 must match the page order.
    connect(m_pGroup, &QButtonGroup::idClicked, this, &Frm_jihuadingshi::onGroupMemberClicked);
    ui->stackedWidget->setCurrentWidget(ui->page_jihua);

    // The decorations are created after setupUi, so they stack above the form's widgets; that is
    // why initPageDecorations ends by raising the notices.
    initPageDecorations();
    initTaskTable();
    initTimerTable();
    initTimerList();
}

Frm_jihuadingshi::~Frm_jihuadingshi() = default;

void Frm_jihuadingshi::initPageDecorations()
{
    QWidget *tasks = ui->framejihua;
    // All three rects of a button share one x: a 47-wide button, the 16-pixel icon at x, and the
    // text 21 pixels further right. For example, 添加 at 423 gets its text at 444.
    const struct
    {
        int x;
        const char *picture;
        const char *text;
    } taskButtons[] = {
        {335, ResourcePaths::SyncClock, "校时"},
        {423, ResourcePaths::Add, "添加"},
        {500, ResourcePaths::Delete, "清空"},
    };
    for (const auto &b : taskButtons)
        ScheduleImageButton(tasks, {b.x, 11, 47, 17}, {b.x, 12, 16, 16}, {b.x + 21, 11, 26, 17}, b.picture,
                            Text(b.text));
    // Each line is a rect one pixel wide or one pixel high: a vertical divider between the
    // buttons, and the top and bottom of the header band.
    for (const QRect &r : {QRect(402, 5, 1, 30), QRect(0, 40, 780, 1), QRect(0, 70, 780, 1)})
        ScheduleLine(tasks, r);
    // These are the running sums of the task table's widths 50, 190, 80, 180 and 80, so each
    // divider falls on a column boundary.
    for (int x : {50, 240, 320, 500, 580})
        ScheduleLine(tasks, {x, 40, 1, 30});

    QWidget *timers = ui->frame_dingshi;
    ScheduleImageButton(timers, {20, 11, 73, 17}, {20, 12, 16, 16}, {41, 11, 52, 17}, ResourcePaths::AddList,
                        Text("添加列表"));
    ScheduleImageButton(timers, {113, 11, 73, 17}, {113, 12, 16, 16}, {134, 11, 52, 17}, ResourcePaths::Delete,
                        Text("清空列表"));
    auto *addEntry = new QImageButton(318, 12, 16, 16, false, 1, timers);
    addEntry->setIconGeometry(318, 12, 16, 16);
    addEntry->setPixmap(QPixmap(QString::fromUtf8(ResourcePaths::Add)));
    for (const QRect &r :
         {QRect(199, 1, 1, 391), QRect(0, 40, 780, 1), QRect(0, 230, 200, 1), QRect(199, 70, 582, 1)})
        ScheduleLine(timers, r);
    // These are the timer table's boundaries 50, 240, 340 and 575 shifted by the 200-pixel list
    // panel, whose edge is the line at x 199.
    for (int x : {250, 440, 540, 775})
        ScheduleLine(timers, {x, 40, 1, 30});

    // The notices lie over their empty tables.
    ui->label_jihua_tip->raise();
    ui->label_dingshi_tip->raise();
}

void Frm_jihuadingshi::initTaskTable()
{
    InitTable(ui->tb_jihua, {50, 190, 80, 180, 80, 198}, 48);
}

void Frm_jihuadingshi::initTimerTable()
{
    InitTable(ui->tb_dingshi, {50, 190, 100, 235}, 50);
    // Only the timer table is made read-only; the task table keeps its default edit triggers.
    ui->tb_dingshi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tb_dingshi_header->setShowGrid(true);
    ui->tb_dingshi_header->setGridStyle(Qt::SolidLine);
}

void Frm_jihuadingshi::initTimerList()
{
    ui->listWidget->setStyleSheet(QStringLiteral(
        "QListWidget{border:0px solid gray; color:black; }QListWidget::Item:hover{background:rgba(220, 220, 220, 255); }"));
    ui->listWidget->clear();
}

void Frm_jihuadingshi::showUnsupported()
{
    // Both pages are reset, whichever page's button was pressed.
    ui->tb_jihua->setRowCount(0);
    ui->tb_dingshi->setRowCount(0);
    ui->label_jihua_tip->show();
    ui->label_dingshi_tip->show();
}

void Frm_jihuadingshi::onGroupMemberClicked(int num)
{
    ui->stackedWidget->setCurrentIndex(num);
}

// "回读" of the task page.
void Frm_jihuadingshi::on_pushButton_4_clicked()
{
    showUnsupported();
}

// "应用".
void Frm_jihuadingshi::on_pushButton_2_clicked()
{
    showUnsupported();
}

// "回读" at the bottom.
void Frm_jihuadingshi::on_pushButton_clicked()
{
    // Each click creates another window; the QPointer keeps only the newest one and becomes null
    // when that form is destroyed.
    m_pTaskForm = new Frm_jihua_add(nullptr);
    m_pTaskForm->show();
}

// "取消".
void Frm_jihuadingshi::on_pushButton_3_clicked()
{
    // As with the task form, only the newest entry form is tracked.
    m_pEntryForm = new Frm_dingshi_add(nullptr);
    m_pEntryForm->show();
}
