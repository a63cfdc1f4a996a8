#include "ui/settings/Frm_inputcrop.h"

#include "JxCore/JxKYRClamp.h"
#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/Logging.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/dialogs/NameFileQuestion.h"
#include "ui/texts/SourceDisplayName.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_inputcrop.h"

#include <QCloseEvent>

#include <algorithm>
#include <memory>

namespace {

// A spin box value as the 16-bit field it stands for.
uint16_t FieldValue(const QSpinBox *box)
{
    return static_cast<uint16_t>(std::clamp(box->value(), 0, 0xFFFF));
}

// A size below the minimum becomes the minimum; the position then moves
// back so the rectangle ends inside the source (never below 0).
void RaiseToMinimum(uint16_t sourceSize, uint16_t minSize, uint16_t &pos, uint16_t &size)
{
    if (size >= minSize)
        return;
    size = minSize;
    const int room = std::max(0, int(sourceSize) - int(minSize));
    if (pos > room)
        pos = static_cast<uint16_t>(room);
}

} // namespace

Frm_inputcrop::Frm_inputcrop(JxKYRController *controller, int sourceId, int cropNumber, uint16_t cropIndex,
                             QWidget *parent)
    : QWidget(parent), ui(new Ui::Frm_inputcrop), m_pController(controller), m_nCropIndex(cropIndex),
      m_nCropNumber(cropNumber), m_nSourceId(sourceId)
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::DialogOnly);
    // While the processor takes the crop, the progress line lies over the
    // two buttons.
    m_pWorker = WorkerOwner::withProgressLine(
        this, ui->pushButto_comfire->geometry().united(ui->pushButton_cancel->geometry()));
    // The opener only offers crops of sources that exist and may be cropped.
    if (m_pController)
        m_pController->GetCropRange(m_pController->CurrentMode.get(), static_cast<uint16_t>(m_nSourceId), m_range);
}

Frm_inputcrop::~Frm_inputcrop()
{
    delete ui;
}

void Frm_inputcrop::initCroppara(bool isNew)
{
    m_bNew = isNew;
    qCDebug(lcDialogs) << "m_Source_ID " << m_nSourceId << "cropid " << m_nCropIndex << "sourcecropid" << m_nCropNumber;
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    const JxKYRCrop *crop = mode ? mode->GetCrop(m_nCropIndex) : nullptr;
    if (!crop)
        return;
    ui->spinBox_width->setValue(crop->Crop_W);
    ui->spinBox_height->setValue(crop->Crop_H);
    ui->spinBox_X->setValue(crop->Crop_X);
    ui->spinBox_Y->setValue(crop->Crop_Y);

    uint16_t index = 0;
    const bool found = mode->FindSourceIndex(static_cast<uint16_t>(m_nSourceId), index);
    if (found)
        ui->lineEdi_name_2->setText(WStringToQString(mode->m_vecSource[index]->GetTypeName()));
    m_strShownName = WStringToQString(crop->Crop_CustName);
    if (m_strShownName.isEmpty()) {
        // Here a source's custom name names it whatever its type.
        const QString sourceName =
            found ? SourceDisplayName(mode->m_vecSource, index, SourceNameRule::CustomNameFirst) : QString();
        const int number = isNew ? m_nCropNumber : crop->SourceCrop_ID;
        m_strShownName = DefaultCropName(sourceName, static_cast<uint16_t>(number));
    }
    ui->lineEdi_name->setText(m_strShownName);
}

void Frm_inputcrop::clampPair(QSpinBox *position, QSpinBox *size, void (*clamp)(CropRange_Info, uint16_t &, uint16_t &))
{
    uint16_t p = FieldValue(position);
    uint16_t s = FieldValue(size);
    clamp(m_range, p, s);
    position->setValue(p);
    size->setValue(s);
}

void Frm_inputcrop::on_spinBox_X_editingFinished()
{
    clampPair(ui->spinBox_X, ui->spinBox_width, &ClampCropX);
}

void Frm_inputcrop::on_spinBox_width_editingFinished()
{
    clampPair(ui->spinBox_X, ui->spinBox_width, &ClampCropW);
}

void Frm_inputcrop::on_spinBox_Y_editingFinished()
{
    clampPair(ui->spinBox_Y, ui->spinBox_height, &ClampCropY);
}

void Frm_inputcrop::on_spinBox_height_editingFinished()
{
    clampPair(ui->spinBox_Y, ui->spinBox_height, &ClampCropH);
}

void Frm_inputcrop::on_pushButto_comfire_clicked()
{
    if (m_pWorker->refuseWhileRunning(QString::fromUtf8(kWorkerBusyText)))
        return;
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    JxKYRCrop *crop = mode ? mode->GetCrop(m_nCropIndex) : nullptr;
    if (!crop) {
        close();
        return;
    }
    uint16_t x = FieldValue(ui->spinBox_X);
    uint16_t y = FieldValue(ui->spinBox_Y);
    uint16_t w = FieldValue(ui->spinBox_width);
    uint16_t h = FieldValue(ui->spinBox_height);
    RaiseToMinimum(m_range.W_Max, m_range.W_Min, x, w);
    RaiseToMinimum(m_range.H_Max, m_range.H_Min, y, h);
    crop->Crop_X = x;
    crop->Crop_Y = y;
    crop->Crop_W = w;
    crop->Crop_H = h;
    // The rectangle goes first with the name the processor already holds;
    // a changed name follows on its own, so each result says what it is for.
    JxKYRController *controller = m_pController;
    const uint16_t index = m_nCropIndex;
    const CropRange_Info range = m_range;
    // A new name over a name file on the processor that is no list only
    // once the operator agreed to replace that file; kept, the name stays.
    m_nameNotSaved.reset();
    if (ui->lineEdi_name->text() != m_strShownName && !MayWriteNames(this, controller)) {
        m_nameNotSaved = ui->lineEdi_name->text();
        ui->lineEdi_name->setText(m_strShownName);
    }
    const bool renamed = ui->lineEdi_name->text() != m_strShownName;
    const std::wstring name = QStringToWString(ui->lineEdi_name->text());
    // The name list's result of the rectangle's write, and the rename's.
    auto named = std::make_shared<std::pair<int, int>>(m_nNameListResult, m_nNameResult);
    m_pWorker->run(
        controller, windowTitle(),
        [controller, index, range, renamed, name, named] {
            const int result = controller->SetCropRect(index, range);
            named->first = controller->NameListResult;
            JxKYRModeParas *mode = controller->CurrentMode.get();
            if (renamed && mode) {
                if (JxKYRCrop *still = mode->GetCrop(index)) {
                    const std::wstring held = still->Crop_CustName;
                    still->Crop_CustName = name;
                    named->second = controller->RenameKYRItem(3, index);
                    // A name the processor did not take is not shown as
                    // its name.
                    if (named->second != RC_OK && still->Crop_CustName == name)
                        still->Crop_CustName = held;
                }
            }
            return result;
        },
        [this, named](int result) {
            m_bConfirmed = true;
            m_nCropResult = result;
            m_nNameListResult = named->first;
            m_nNameResult = named->second;
            m_bNew = false;
            close();
        });
}

void Frm_inputcrop::on_pushButton_cancel_clicked()
{
    close();
}

void Frm_inputcrop::closeEvent(QCloseEvent *event)
{
    CommitFieldBeingEdited(this);
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    if (!m_bReported && m_bNew && m_pController) {
        // A new crop the operator did not confirm goes again; the dialog
        // closes once the processor has answered.
        JxKYRController *controller = m_pController;
        const uint16_t index = m_nCropIndex;
        event->ignore();
        m_pWorker->run(controller, windowTitle(), [controller, index] { return controller->DeleteCrop(index); },
                       [this](int) {
                           m_bNew = false;
                           close();
                       });
        return;
    }
    event->accept();
    if (m_bReported)
        return;
    m_bReported = true;
    // A cancel is no failed edit: it is not reported as one.
    if (!m_bConfirmed) {
        emit cropCancelled();
        return;
    }
    const bool cropOk = m_nCropResult == RC_OK;
    emit cropEdit(cropOk);
    // A renamed crop reports its name with the edit; otherwise a failed
    // name list is told on its own.
    if (ui->lineEdi_name->text() != m_strShownName) {
        emit cropNameEdit(cropOk, m_nNameResult == RC_OK);
        // The rename itself found a name file that is no list: the file is
        // named, and so is the name it kept off the processor.
        if (m_nNameResult == RC_NAME_FILE_UNREADABLE) {
            emit nameListFailed(m_nNameResult);
            emit nameNotSaved(ui->lineEdi_name->text());
        }
    } else if (cropOk && m_nNameListResult != RC_OK) {
        emit nameListFailed(m_nNameListResult);
    }
    if (m_nameNotSaved)
        emit nameNotSaved(*m_nameNotSaved);
}
