/*
 * Builds the multi-output screen editor around a LedScreenEdit, which holds the size, the send and
 * the close; this form adds the splice combo, the OUT1/OUT2 fields and a canvas preview. Every
 * splice or output change is written by the controller into the edit's record through
 * parasAddress(). The form then re-reads that record: applySplicMode sets the field limits and
 * which fields are enabled, and updateOutPreview copies the outputs into the fields and onto a
 * rebuilt canvas. Each change made here is marked on the edit with setChanged(true).
 */
#include "ui/canvas/LedEditOut.h"

#include "JxCore/JxKYRController.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/LedScreenEdit.h"
#include "ui/canvas/ScreenEditorFrame.h"
#include "ui/common/ResourcePaths.h"
#include "ui/dialogs/DialogWindow.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_LedEditOut.h"

#include <QCloseEvent>
#include <QIcon>
#include <QSignalBlocker>

#include <algorithm>
#include <iterator>

namespace {

// The splice modes by LED_Mode, as the combo names them.
struct SpliceMode
{
    // The LED_Mode value; a type the controller offers that is not in this table gets no combo
    // item.
    uint16_t type;
    const char *name;
};
constexpr SpliceMode kSpliceModes[] = {
    {1, "田字拼接"},
    {2, "垂直拼接"},
    {3, "水平拼接"},
    {4, "复制输出"},
};

const char *SpliceName(uint16_t type)
{
    for (const SpliceMode &m : kSpliceModes)
        if (m.type == type)
            return m.name;
    return nullptr;
}

// Mode 1 takes SplicePictures[0]. Mode 0, or a mode past the array's end, gets a plain white
// background instead.
QString SplicePictureStyle(uint16_t mode)
{
    if (mode >= 1 && mode <= std::size(ResourcePaths::SplicePictures))
        return QStringLiteral("border:0px;image: url(") + QString::fromUtf8(ResourcePaths::SplicePictures[mode - 1]) +
               QStringLiteral(");");
    return QStringLiteral("border:0px;background-color: rgb(255, 255, 255);");
}

// An equal value is left untouched. The blocker keeps the programmatic set from emitting
// valueChanged.
void ShowValue(QSpinBox *spin, int value)
{
    if (spin->value() == value)
        return;
    const QSignalBlocker blocker(spin);
    spin->setValue(value);
}

// The result is 0 rather than negative: with a=1920 and b=64 it is 1856, and with a=64 and b=1920
// it is 0.
int Difference(uint16_t a, uint16_t b)
{
    return a > b ? a - b : 0;
}

} // namespace

LedEditOut::LedEditOut(JxKYRController *controller, QWidget *parent)
    : QWidget(parent), ui(new Ui::LedEditOut), m_pController(controller)
{
    ui->setupUi(this);
    SetUpDialogWindow(this, DialogTitleBar::WindowOnly);
    setWindowTitle(QString::fromUtf8("屏参设置"));

    m_pEdit = new LedScreenEdit(this, controller, ui->pb_update, ui->label_tishi,
                                OperationShortName(SENDTYPE_SET_LED_SCREEN));
    connect(m_pEdit, &LedScreenEdit::KYRledChange, this, &LedEditOut::KYRledChange);
    connect(m_pEdit, &LedScreenEdit::KYRledwinChange, this, &LedEditOut::KYRledwinChange);
    connect(m_pEdit, &LedScreenEdit::stopPainter, this, &LedEditOut::stopPainter);
    // The preview reads the records the worker rewrites: it stops with the
    // main window's canvas and shows what was read back afterwards.
    connect(m_pEdit, &LedScreenEdit::stopPainter, this, [this](bool stop) {
        if (m_pCanvas)
            m_pCanvas->setStopPainter(stop);
        if (!stop)
            updateOutPreview();
    });

    m_pEdit->begin();
    const LEDRange &range = m_pEdit->range();
    // With a controller, its capability maxima bound the LED boxes; without one, the edit's range
    // does.
    const JxKYRDeviceCaps *caps = controller ? controller->DeviceCaps.get() : nullptr;
    ui->spinBox_LED_W->setRange(range.Range_LED_W_Min, caps ? caps->Max_Width : range.Max_Width);
    ui->spinBox_LED_W->setSingleStep(range.Range_LED_W_Increment);
    ui->spinBox_LED_H->setRange(range.Range_LED_H_Min, caps ? caps->Max_Height : range.Max_Height);
    ui->spinBox_LED_H->setSingleStep(range.Range_LED_H_Increment);
    // All eight OUT boxes start disabled; applySplicMode enables those the record allows.
    for (int i = 0; i < 2; ++i) {
        const OutFields f = outFields(i);
        for (QSpinBox *spin : {f.x, f.y, f.w, f.h}) {
            spin->setMinimum(0);
            spin->setEnabled(false);
        }
    }

    // force fills the combo even though nothing has been edited yet.
    initSplicList(true);
    // A held splice mode that this size does not offer was just replaced by
    // the first offered one: the records no longer match the processor, so
    // leaving without a send must put the held mode back.
    const JxKYRModeParas *paras = m_pEdit->paras();
    const JxKYRModeParas *kept = m_pEdit->keptCopy();
    m_pEdit->setChanged(paras && kept && paras->LED_Mode != kept->LED_Mode);
    ui->pb_update->setText(QString());
    ui->pb_update->setProgress(false, 0, 0.0f);
    ui->pb_update->hide();
}

LedEditOut::~LedEditOut()
{
    delete ui;
}

LedEditOut::OutFields LedEditOut::outFields(int index) const
{
    if (index == 0)
        return {ui->spinBox_Out1_X, ui->spinBox_Out1_Y, ui->spinBox_Out1_W, ui->spinBox_Out1_H};
    return {ui->spinBox_Out2_X, ui->spinBox_Out2_Y, ui->spinBox_Out2_W, ui->spinBox_Out2_H};
}

void LedEditOut::initSplicList(bool force)
{
    const JxKYRModeParas *paras = m_pEdit->paras();
    if (!paras)
        return;
    // The size boxes are synced before the changed check, so they show the record even when the
    // list is kept.
    m_pEdit->syncSize(ui->spinBox_LED_W, ui->spinBox_LED_H);
    if (!force && !m_pEdit->changed())
        return;
    {
        // Without the blocker, clear and addItem would run the combo handler, and that handler
        // would set the first item's type; applySplicMode chooses the mode instead.
        const QSignalBlocker blocker(ui->comboBox_Splic);
        ui->comboBox_Splic->clear();
        for (uint16_t type : m_pController->GetSplicTypeList(paras->LED_W, paras->LED_H))
            if (const char *name = SpliceName(type))
                ui->comboBox_Splic->addItem(QIcon(), QString::fromUtf8(name), type);
    }
    applySplicMode();
    ui->label_tishi->clear();
}

void LedEditOut::applySplicMode()
{
    JxKYRModeParas *paras = m_pEdit->paras();
    QComboBox *combo = ui->comboBox_Splic;
    // An empty list leaves the held LED_Mode as it is.
    if (combo->count() > 0 && combo->currentData().toInt() != paras->LED_Mode) {
        const int held = combo->findData(paras->LED_Mode);
        // Blocked so that selecting an index here does not re-enter
        // on_comboBox_Splic_currentIndexChanged.
        const QSignalBlocker blocker(combo);
        if (held >= 0) {
            combo->setCurrentIndex(held);
        } else {
            // The mode the record holds is not offered for this size: the
            // first offered one replaces it.
            combo->setCurrentIndex(0);
            m_pController->SetSplicType(m_pEdit->parasAddress(), static_cast<uint16_t>(combo->itemData(0).toInt()));
        }
    }
    ui->label_out->setStyleSheet(SplicePictureStyle(paras->LED_Mode));

    if (!paras->m_vecOutput.empty()) {
        SplicRange splice;
        if (!m_pController->GetSplicRange(paras->LED_W, paras->LED_H, splice, 0)) {
            // No splice range for the size: the LED limits stand in.
            const LEDRange &led = m_pEdit->range();
            splice.Splic_LED_W_Max = led.Max_Width;
            splice.Splic_Out_W_Max = led.Max_Width;
            splice.Splic_Out_W_Min = led.Range_LED_W_Min;
            splice.Splic_Out_W_Increment = led.Range_LED_W_Increment;
            splice.Splic_LED_H_Max = led.Max_Height;
            splice.Splic_Out_H_Max = led.Max_Height;
            splice.Splic_Out_H_Min = led.Range_LED_H_Min;
            splice.Splic_Out_H_Increment = led.Range_LED_H_Increment;
        }
        // Only two outputs have fields; any further outputs appear only on the canvas.
        for (int i = 0; i < 2; ++i) {
            const OutFields f = outFields(i);
            const bool exists = static_cast<std::size_t>(i) < paras->m_vecOutput.size();
            const auto index = static_cast<uint16_t>(i);
            // Only the fields whose value the output setters take are open.
            f.x->setEnabled(exists && paras->CanEditOutputPosition(index));
            f.y->setEnabled(exists && paras->CanEditOutputPosition(index));
            f.w->setEnabled(exists && paras->CanEditOutputWidth(index));
            f.h->setEnabled(exists && paras->CanEditOutputHeight(index));
            if (!exists)
                continue;
            // With Splic_LED_W_Max 3840 and Splic_Out_W_Min 64, X may go up to 3776, where an
            // output of minimum width ends exactly at 3840.
            f.x->setMaximum(Difference(splice.Splic_LED_W_Max, splice.Splic_Out_W_Min));
            f.y->setMaximum(Difference(splice.Splic_LED_H_Max, splice.Splic_Out_H_Min));
            f.w->setMaximum(splice.Splic_Out_W_Max);
            // The floor of 1 keeps a zero increment from giving the box a step of 0.
            f.w->setSingleStep(std::max<int>(splice.Splic_Out_W_Increment, 1));
            f.h->setMaximum(splice.Splic_Out_H_Max);
            f.h->setSingleStep(std::max<int>(splice.Splic_Out_H_Increment, 1));
        }
    }
    // The preview runs after the maxima are set, so the record values are clamped only by the new
    // limits.
    updateOutPreview();
}

void LedEditOut::updateOutPreview()
{
    const JxKYRModeParas *paras = m_pEdit->paras();
    // With no outputs, the fields and the canvas stay as they are.
    if (!paras || paras->m_vecOutput.empty())
        return;
    for (std::size_t i = 0; i < 2 && i < paras->m_vecOutput.size(); ++i) {
        const JxKYROutput &o = *paras->m_vecOutput[i];
        const OutFields f = outFields(static_cast<int>(i));
        ShowValue(f.x, o.Output_X);
        ShowValue(f.y, o.Output_Y);
        ShowValue(f.w, o.Output_W);
        ShowValue(f.h, o.Output_H);
    }
    // The canvas is rebuilt before the emits below, so the new canvas receives every output, named
    // OUT1, OUT2 and so on.
    rebuildCanvas();
    for (std::size_t i = 0; i < paras->m_vecOutput.size(); ++i) {
        const JxKYROutput &o = *paras->m_vecOutput[i];
        emit tmppicdata(o.Output_X, o.Output_Y, o.Output_W, o.Output_H, QStringLiteral("OUT") + QString::number(i + 1));
    }
    if (m_pCanvas)
        m_pCanvas->update();
}

void LedEditOut::rebuildCanvas()
{
    m_pCanvas = PlaceCanvas(ui->scrollArea_2, m_pController, *m_pEdit->paras());
    // PlaceCanvas can return null; the emits then reach no canvas.
    if (!m_pCanvas)
        return;
    m_pCanvas->setLedOutMode(true);
    connect(this, &LedEditOut::tmppicdata, m_pCanvas, &CustomWidget::OUTpicdata);
}

void LedEditOut::on_comboBox_Splic_currentIndexChanged(int index)
{
    JxKYRModeParas *paras = m_pEdit->paras();
    // An index of -1 means the combo is empty.
    if (index == -1 || !paras)
        return;
    const auto type = static_cast<uint16_t>(ui->comboBox_Splic->itemData(index).toInt());
    // Re-selecting the held type does nothing and does not mark the edit changed.
    if (type == paras->LED_Mode)
        return;
    m_pController->SetSplicType(m_pEdit->parasAddress(), type);
    applySplicMode();
    ui->label_tishi->clear();
    m_pEdit->setChanged(true);
}

void LedEditOut::on_spinBox_LED_W_editingFinished()
{
    // With force false, initSplicList rebuilds the list only if the edit reports a change.
    if (m_pEdit->editWidth(ui->spinBox_LED_W->value()))
        initSplicList(false);
}

void LedEditOut::on_spinBox_LED_H_editingFinished()
{
    if (m_pEdit->editHeight(ui->spinBox_LED_H->value()))
        initSplicList(false);
}

void LedEditOut::editOutput(int index, bool width, int value)
{
    const JxKYRModeParas *paras = m_pEdit->paras();
    if (!paras || static_cast<std::size_t>(index) >= paras->m_vecOutput.size())
        return;
    const JxKYROutput &o = *paras->m_vecOutput[static_cast<std::size_t>(index)];
    // An unchanged value, such as when editingFinished fires on a plain focus loss, leaves the
    // edit unmarked.
    if (value == (width ? o.Output_W : o.Output_H))
        return;
    // The setter keeps the outputs within the splice rules; its result is
    // not shown, the fields show what the record then holds.
    const auto i = static_cast<uint16_t>(index);
    // Clamped before narrowing: 70000 becomes 65535 and -5 becomes 0.
    const auto v = static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
    if (width)
        m_pController->SetOutputWidth(m_pEdit->parasAddress(), i, v);
    else
        m_pController->SetOutputHeight(m_pEdit->parasAddress(), i, v);
    updateOutPreview();
    ui->label_tishi->clear();
    m_pEdit->setChanged(true);
}

// Only the width and height boxes have editing handlers; the X and Y boxes only show what the
// record holds.
void LedEditOut::on_spinBox_Out1_W_editingFinished()
{
    editOutput(0, true, ui->spinBox_Out1_W->value());
}

void LedEditOut::on_spinBox_Out1_H_editingFinished()
{
    editOutput(0, false, ui->spinBox_Out1_H->value());
}

void LedEditOut::on_spinBox_Out2_W_editingFinished()
{
    editOutput(1, true, ui->spinBox_Out2_W->value());
}

void LedEditOut::on_spinBox_Out2_H_editingFinished()
{
    editOutput(1, false, ui->spinBox_Out2_H->value());
}

void LedEditOut::on_pushButton_comfire_clicked()
{
    m_pEdit->send();
}

void LedEditOut::on_pushButton_cancel_clicked()
{
    close();
}

void LedEditOut::KYRledwinChangeSlot(int result, bool bcancel)
{
    m_pEdit->KYRledwinChangeSlot(result, bcancel);
}

void LedEditOut::slotTimeout()
{
    m_pEdit->poll();
}

// The text goes to pb_update or label_tishi according to showProgress, through
// ShowProgressOrStatus.
void LedEditOut::initPrompt(bool showProgress, QString text)
{
    ShowProgressOrStatus(ui->pb_update, ui->label_tishi, showProgress, text);
}

void LedEditOut::threadResults(ushort sendtype, int result)
{
    m_pEdit->finishSend(sendtype, result);
}

// The event goes to the edit, which decides what the close does.
void LedEditOut::closeEvent(QCloseEvent *event)
{
    m_pEdit->close(event);
}
