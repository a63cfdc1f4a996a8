#include "ui/canvas/Frm_addpic.h"

#include "JxCore/JxKYRClamp.h"
#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRCustName.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/canvas/CanvasControllerAccess.h"
#include "ui/common/Logging.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/dialogs/NameFileQuestion.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_addpic.h"

#include <QCloseEvent>

#include <algorithm>
#include <memory>

namespace {

// The spin boxes go up to 999999; the record holds 16 bits.
uint16_t SpinValue(const QSpinBox *spin)
{
    return static_cast<uint16_t>(std::clamp(spin->value(), 0, 0xFFFF));
}

JxKYRWindow *WindowOf(JxKYRController *controller, int index)
{
    if (!controller || !controller->CurrentMode || index < 0)
        return nullptr;
    return controller->CurrentMode->GetWindow(static_cast<std::size_t>(index));
}

} // namespace

Frm_addpic::Frm_addpic(JxKYRController *controller, int windowIndex, QWidget *parent)
    : QWidget(parent), ui(new Ui::Frm_addpic), m_pController(controller), m_nWinIndex(windowIndex)
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::OwnFlags);
    ui->spb_x->setFocus();
    // While the processor takes the window, the progress line lies over
    // the two buttons.
    m_pWorker = WorkerOwner::withProgressLine(this, ui->pushButton_cpmfire->geometry().united(
                                                        ui->pushButton_cancel->geometry()));
}

Frm_addpic::~Frm_addpic()
{
    delete ui;
}

void Frm_addpic::initWinPara(bool isNew)
{
    m_bNew = isNew;
    if (m_pController)
        m_pController->GetWinRange(m_range);
    const JxKYRWindow *window = WindowOf(m_pController, m_nWinIndex);
    qCDebug(lcCanvas) << "m_winid " << m_nWinIndex << (window ? window->Window_X : 0) << (window ? window->Window_Y : 0);

    // The title says which window the dialog works on.
    setWindowTitle(isNew ? QString::fromUtf8("新增画面")
                         : QString::fromUtf8("编辑画面：") + QString::number(m_nWinIndex + 1));
    const QString numbered = QString::fromUtf8("画面") + QString::number(m_nWinIndex + 1);
    m_strShownName = numbered;
    if (!isNew && window && !window->Window_CustName.empty())
        m_strShownName = QString::fromStdWString(window->Window_CustName);
    ui->edt_name->setText(m_strShownName);

    if (window) {
        ui->spb_x->setValue(window->Window_X);
        ui->spb_y->setValue(window->Window_Y);
        ui->spb_w->setValue(window->Window_W);
        ui->spb_h->setValue(window->Window_H);
    }
    m_nX = SpinValue(ui->spb_x);
    m_nY = SpinValue(ui->spb_y);
    m_nW = SpinValue(ui->spb_w);
    m_nH = SpinValue(ui->spb_h);
}

void Frm_addpic::clampAxis(QSpinBox *position, QSpinBox *size, uint16_t &pos, uint16_t &len, Clamp clamp)
{
    pos = SpinValue(position);
    len = SpinValue(size);
    clamp(m_range, pos, len);
    position->setValue(pos);
    size->setValue(len);
}

void Frm_addpic::on_spb_x_editingFinished()
{
    clampAxis(ui->spb_x, ui->spb_w, m_nX, m_nW, &ClampWinX);
}

void Frm_addpic::on_spb_w_editingFinished()
{
    clampAxis(ui->spb_x, ui->spb_w, m_nX, m_nW, &ClampWinW);
}

void Frm_addpic::on_spb_y_editingFinished()
{
    clampAxis(ui->spb_y, ui->spb_h, m_nY, m_nH, &ClampWinY);
}

void Frm_addpic::on_spb_h_editingFinished()
{
    clampAxis(ui->spb_y, ui->spb_h, m_nY, m_nH, &ClampWinH);
}

void Frm_addpic::on_pushButton_cancel_clicked()
{
    close();
}

void Frm_addpic::closeEvent(QCloseEvent *event)
{
    CommitFieldBeingEdited(this);
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Frm_addpic::on_pushButton_cpmfire_clicked()
{
    if (m_pWorker->refuseWhileRunning(QString::fromUtf8(kWorkerBusyText)))
        return;
    JxKYRWindow *window = WindowOf(m_pController, m_nWinIndex);
    if (!window) {
        // The window list changed under the dialog (a reconnect): nothing to send.
        if (m_bNew)
            emit sendWinData(false);
        else
            emit winEdit(false);
        close();
        return;
    }

    // The fields may still hold what was typed last, or a size below the
    // smallest window: the limits hold for what is sent, not only for what
    // was left by the focus.
    uint16_t x = SpinValue(ui->spb_x), w = std::max(SpinValue(ui->spb_w), m_range.W_Min);
    uint16_t y = SpinValue(ui->spb_y), h = std::max(SpinValue(ui->spb_h), m_range.H_Min);
    ClampWinW(m_range, x, w);
    ClampWinX(m_range, x, w);
    ClampWinH(m_range, y, h);
    ClampWinY(m_range, y, h);
    m_nX = x;
    m_nW = w;
    m_nY = y;
    m_nH = h;

    const JxKYRWindow before = *window;
    window->Window_Status = 1;
    window->Window_X = x;
    window->Window_Y = y;
    window->Window_W = w;
    window->Window_H = h;
    // A new name over a name file on the processor that is no list only
    // once the operator agreed to replace that file; kept, the name stays.
    m_nameNotSaved.reset();
    if (ui->edt_name->text() != m_strShownName && !MayWriteNames(this, m_pController)) {
        m_nameNotSaved = ui->edt_name->text();
        ui->edt_name->setText(m_strShownName);
    }
    const bool nameChanged = ui->edt_name->text() != m_strShownName;
    if (nameChanged)
        window->Window_CustName = ui->edt_name->text().toStdWString();

    // The dialog closes once the processor has answered (confirmNew and
    // confirmEdit report and close).
    if (m_bNew)
        confirmNew(nameChanged, before);
    else
        confirmEdit(nameChanged, before);
}

void Frm_addpic::confirmNew(bool nameChanged, const JxKYRWindow &before)
{
    JxKYRWindow *window = WindowOf(m_pController, m_nWinIndex);
    window->Window_Rotation = 0;
    window->Window_Transparent = 0;
    window->Window_HotSpare = 0;
    window->Window_StaticFrame = false;
    window->Window_BlackScreen = false;
    JxKYRController *controller = m_pController;
    const auto index = static_cast<uint16_t>(m_nWinIndex);
    // The window record carries no name: the name goes to the processor's
    // name list on its own, and the operator learns whether it arrived.
    auto named = std::make_shared<int>(0);
    m_pWorker->run(
        controller, windowTitle(),
        [controller, index, nameChanged, named] {
            const int added = controller->SetWinRecord(index);
            if (added == 0 && nameChanged)
                *named = controller->RenameKYRItem(CUSTNAME_WINDOW, index);
            return added;
        },
        [this, nameChanged, before, named](int result) {
            m_nAddResult = result;
            if (result != 0) {
                // A refused add must not leave an open window in the records
                // that the processor does not have. When the re-read after it
                // worked, the records hold what the processor has (an add whose
                // answer was lost may have been taken); only the name, which
                // was never sent, goes back.
                if (JxKYRWindow *refused = WindowOf(m_pController, m_nWinIndex)) {
                    if (m_pController->RereadResult == RC_OK)
                        refused->Window_CustName = before.Window_CustName;
                    else
                        *refused = before;
                }
                emit sendWinData(false);
            } else if (!nameChanged) {
                emit sendWinData(true);
            } else {
                keepProcessorsName(*named, before);
                emit winNameEdit(true, *named == 0);
                tellNameFileFound(*named);
            }
            if (m_nameNotSaved)
                emit nameNotSaved(*m_nameNotSaved);
            close();
        });
}

void Frm_addpic::confirmEdit(bool nameChanged, const JxKYRWindow &before)
{
    // The rectangle and the name go together: the edit's result is the
    // rectangle's, the name list's comes apart. A changed name is the
    // operator's own rename and is reported with the edit; otherwise a
    // failed name list is told on its own.
    JxKYRController *controller = m_pController;
    const auto index = static_cast<uint16_t>(m_nWinIndex);
    auto named = std::make_shared<int>(0);
    m_pWorker->run(
        controller, windowTitle(),
        [controller, index, named] {
            const int result = controller->SetWinRect(index);
            *named = controller->NameListResult;
            return result;
        },
        [this, nameChanged, named, before](int result) {
            m_nEditResult = result;
            if (result != 0) {
                // A rectangle the processor did not take, with nothing read
                // since, leaves the window where it was.
                CanvasControllerAccess::keepRectUnlessReread(m_pController, WindowOf(m_pController, m_nWinIndex),
                                                             before);
                emit winEdit(false);
            } else if (nameChanged) {
                keepProcessorsName(*named, before);
                emit winNameEdit(true, *named == 0);
                tellNameFileFound(*named);
            } else {
                emit winEdit(true);
                if (*named != 0)
                    emit nameListFailed(*named);
            }
            if (m_nameNotSaved)
                emit nameNotSaved(*m_nameNotSaved);
            close();
        });
}

void Frm_addpic::keepProcessorsName(int nameResult, const JxKYRWindow &before)
{
    // A name the processor did not take is not shown as its name.
    JxKYRWindow *window = WindowOf(m_pController, m_nWinIndex);
    if (nameResult != RC_OK && window && window->Window_CustName == ui->edt_name->text().toStdWString())
        window->Window_CustName = before.Window_CustName;
}

void Frm_addpic::tellNameFileFound(int nameResult)
{
    // The rename itself found a name file that is no list: the file is
    // named, and so is the name it kept off the processor.
    if (nameResult != RC_NAME_FILE_UNREADABLE)
        return;
    emit nameListFailed(nameResult);
    emit nameNotSaved(ui->edt_name->text());
}
