/*
 * Edits the EDID width, height and frequency of one source. initEdidpara fills the combo with
 * source names and selects the source given at construction. It then reads the type's limits and,
 * only if the type has EDID, sets the box ranges and loads the stored values; choosing another
 * source in the combo repeats those steps. Leaving any field clamps all three together against
 * m_range and m_levels. Saving writes the fields into the source record, sends them on the worker,
 * puts the old values back on failure, shows the outcome in a box without a parent and closes.
 */
#include "ui/settings/Frm_edidpara.h"

#include "JxCore/JxKYRClamp.h"
#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/texts/SourceDisplayName.h"
#include "ui/workers/WorkerOwner.h"

#include "ui/common/UiText.h"
#include "ui_Frm_edidpara.h"

#include <QCloseEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace {

uint16_t FieldValue(const QSpinBox *box)
{
    // Clamps before narrowing so out-of-range values do not wrap: 70000 becomes 65535 and -5
    // becomes 0.
    return static_cast<uint16_t>(std::clamp(box->value(), 0, 0xFFFF));
}

// What the operator is told when the processor did not take the values.
QString SaveFailureText(int result)
{
    QString reason;
    // Negative results and three known codes each get their own reason; any other code is shown by
    // its number after a fixed prefix.
    if (result < 0)
        reason = Text("查询视频处理器失败，未检测到设备! ");
    else if (result == RC_NOT_CONNECTED)
        reason = Text("视频处理器不在连接状态");
    else if (result == RC_NO_INTERFACE)
        reason = Text("通讯接口为空");
    else if (result == RC_NOT_SUPPORTED)
        reason = Text("通讯协议不支持该功能! ");
    else
        reason = Text("错误码: %1").arg(result);
    return Text("设置EDID参数失败! ") + reason;
}

} // namespace

Frm_edidpara::Frm_edidpara(JxKYRController *controller, int sourceId, int sourceType, QWidget *parent)
    : QWidget(parent), ui(new Ui::Frm_edidpara), m_pController(controller), m_nSourceId(sourceId),
      m_nSourceType(sourceType)
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::DialogOnly);
    // While the processor takes the EDID, the progress line lies over the
    // two buttons.
    m_pWorker = WorkerOwner::withProgressLine(
        this, ui->pushButton_save->geometry().united(ui->pushButton_cancel->geometry()));
}

Frm_edidpara::~Frm_edidpara()
{
    // ui is a raw owned pointer, freed only here.
    delete ui;
}

void Frm_edidpara::initEdidpara()
{
    // Blocks the combo's signals until the function returns, so clearing and refilling it reaches
    // no connected slot.
    const QSignalBlocker blockCombo(ui->comboBox);
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    if (!mode)
        return;
    ui->comboBox->clear();
    for (const QString &name : SourceDisplayNames(mode->m_vecSource, SourceNameRule::CustomNameInGroupsOnly))
        ui->comboBox->addItem(QIcon(), name);

    uint16_t index = 0;
    const bool found = mode->FindSourceIndex(static_cast<uint16_t>(m_nSourceId), index);
    // An unknown source id selects the first entry, but its values are not loaded (see found
    // below).
    ui->comboBox->setCurrentIndex(found ? index : 0);
    qCDebug(lcDialogs) << "ret" << found << "m_Source_Type" << m_nSourceType << "m_Source_ID" << m_nSourceId << "m_index"
             << index;
    const bool hasEdid = loadLimits();
    qCDebug(lcDialogs) << "GetSourceEDIDRange" << hasEdid;
    // Without EDID, the box ranges and values stay as they were.
    if (!hasEdid)
        return;
    applyRanges();
    if (found)
        loadValues();
}

bool Frm_edidpara::loadLimits()
{
    // False when there is no controller.
    return m_pController && m_pController->GetEDIDRange(static_cast<uint16_t>(m_nSourceType), m_range, m_levels);
}

void Frm_edidpara::applyRanges()
{
    ui->spinBox_width->setRange(m_range.EDID_W_Min, m_range.EDID_W_Max);
    ui->spinBox_height->setRange(m_range.EDID_H_Min, m_range.EDID_H_Max);
    ui->spinBox_freq->setRange(m_range.EDID_Freq_Min, m_range.EDID_Freq_Max);
    ui->spinBox_freq->setSingleStep(m_range.EDID_Freq_Increment);
}

void Frm_edidpara::loadValues()
{
    JxKYRModeParas *mode = m_pController->CurrentMode.get();
    uint16_t index = 0;
    if (!mode || !mode->FindSourceIndex(static_cast<uint16_t>(m_nSourceId), index))
        return;
    const JxKYRSource &source = *mode->m_vecSource[index];
    // With no levels, the frequency maximum stays EDID_Freq_Max from applyRanges.
    if (!m_levels.empty()) {
        uint16_t limit = m_range.EDID_Freq_Max;
        // A failed lookup falls back to the type's maximum frequency.
        if (!FindEdidFreqLimit(m_levels, source.Source_EDIDW, source.Source_EDIDH, limit))
            limit = m_range.EDID_Freq_Max;
        // Never below the minimum: the clamp raises a frequency under the
        // level's limit to the minimum, and the box must be able to show it.
        ui->spinBox_freq->setMaximum(std::max(limit, m_range.EDID_Freq_Min));
    }
    // QSpinBox::setValue clamps to the box range, so a stored value outside the limits shows as
    // the nearest limit.
    ui->spinBox_width->setValue(source.Source_EDIDW);
    ui->spinBox_height->setValue(source.Source_EDIDH);
    ui->spinBox_freq->setValue(source.Source_EDIDFreq);
}

void Frm_edidpara::on_comboBox_activated(int index)
{
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    // A negative index, such as -1 for no selection, is treated as 0; a null source changes
    // nothing.
    const JxKYRSource *source = mode ? mode->GetSource(static_cast<std::size_t>(std::max(index, 0))) : nullptr;
    if (!source)
        return;
    // The id and type are stored before loadLimits, because loadLimits reads m_nSourceType.
    m_nSourceId = source->Source_ID;
    m_nSourceType = source->Source_Type;
    const bool hasEdid = loadLimits();
    ui->spinBox_freq->setSingleStep(m_range.EDID_Freq_Increment);
    if (!hasEdid)
        return;
    // The boxes take the new type's ranges, as at loading: the clamp works
    // with its limits, so the boxes offer what it allows.
    applyRanges();
    loadValues();
}

void Frm_edidpara::normalise()
{
    // The three fields are clamped together, so finishing an edit in one field can change the
    // other two; the limit output is not used here.
    uint16_t width = FieldValue(ui->spinBox_width);
    uint16_t height = FieldValue(ui->spinBox_height);
    uint16_t freq = FieldValue(ui->spinBox_freq);
    uint16_t limit = 0;
    ClampEDIDTiming(m_range, m_levels, width, height, freq, limit);
    ui->spinBox_width->setValue(width);
    ui->spinBox_height->setValue(height);
    ui->spinBox_freq->setValue(freq);
}

void Frm_edidpara::on_spinBox_width_editingFinished()
{
    normalise();
}

void Frm_edidpara::on_spinBox_height_editingFinished()
{
    normalise();
}

void Frm_edidpara::on_spinBox_freq_editingFinished()
{
    normalise();
}

void Frm_edidpara::on_pushButton_save_clicked()
{
    // While a job runs, the save is refused with a message.
    if (m_pWorker->refuseWhileRunning(Text(kWorkerBusyText)))
        return;
    JxKYRModeParas *mode = m_pController ? m_pController->CurrentMode.get() : nullptr;
    // The source saved is the combo's current entry, not m_nSourceId.
    const JxKYRSource *chosen = mode ? mode->GetSource(static_cast<std::size_t>(std::max(ui->comboBox->currentIndex(), 0)))
                                     : nullptr;
    if (!chosen)
        return;
    const uint16_t sourceId = chosen->Source_ID;
    uint16_t index = 0;
    // The id is looked up again to get a writable record.
    if (!mode->FindSourceIndex(sourceId, index))
        return;
    JxKYRSource &source = *mode->m_vecSource[index];
    // Kept so the record can be restored if the processor refuses.
    const uint16_t oldW = source.Source_EDIDW, oldH = source.Source_EDIDH, oldFreq = source.Source_EDIDFreq;
    source.Source_EDIDW = FieldValue(ui->spinBox_width);
    source.Source_EDIDH = FieldValue(ui->spinBox_height);
    source.Source_EDIDFreq = FieldValue(ui->spinBox_freq);
    JxKYRController *controller = m_pController;
    // SetSourceEDID receives only the id, so it reads the values written into the record above.
    m_pWorker->run(
        controller, windowTitle(), [controller, sourceId] { return controller->SetSourceEDID(sourceId); },
        [this, sourceId, oldW, oldH, oldFreq](int result) {
            JxKYRModeParas *mode = m_pController->CurrentMode.get();
            uint16_t index = 0;
            if (result == RC_OK) {
                qCDebug(lcDialogs) << "on_pushButton_save_clicked" << sourceId;
                // The dialog closes on saving: the operator is told that the
                // processor took the values, as he is told when it did not.
                ShowInformation(nullptr, Text("设置EDID参数成功! "));
            } else {
                // The processor keeps its EDID: so does the record. The
                // source is looked up again, the operation may have re-read
                // the records.
                if (mode && mode->FindSourceIndex(sourceId, index)) {
                    JxKYRSource &still = *mode->m_vecSource[index];
                    still.Source_EDIDW = oldW;
                    still.Source_EDIDH = oldH;
                    still.Source_EDIDFreq = oldFreq;
                }
                ShowInformation(nullptr, SaveFailureText(result));
            }
            // The dialog closes after either outcome, once the box has been shown.
            close();
        });
}

void Frm_edidpara::closeEvent(QCloseEvent *event)
{
    CommitFieldBeingEdited(this);
    // A true answer keeps the window open.
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Frm_edidpara::on_pushButton_cancel_clicked()
{
    close();
}
