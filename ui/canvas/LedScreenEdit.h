#pragma once
// What the two LED screen dialogs (Frm_ledpara, LedEditOut) share: the
// controller's current parameters edited in place with a kept copy to
// restore, the LED width and height brought into line with what the
// controller normalised, the send of the screen parameters on a worker, its
// result, the hand-over to the window layout editor and the close with
// restore. The dialog owns one and forwards its own slots and signals to it.

#include "JxCore/Records/JxKYRRanges.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class JxKYRController;
class JxKYRModeParas;
class ProgressBarWgt;
class QCloseEvent;
class QLabel;
class QSpinBox;
class QWidget;
class WorkerOwner;

class LedScreenEdit : public QObject
{
    Q_OBJECT

public:
    // The dialog's slotTimeout() polls the worker; resultPrefix goes before
    // "成功!" or "失败!" in the status line after a send.
    LedScreenEdit(QWidget *dialog, JxKYRController *controller, ProgressBarWgt *progress, QLabel *status,
                  const QString &resultPrefix);
    ~LedScreenEdit() override;

    JxKYRController *controller() const { return m_pController; }
    // The controller's current parameters, edited in place; null without.
    JxKYRModeParas *paras() const { return m_pParas; }
    JxKYRModeParas **parasAddress() { return &m_pParas; }
    const JxKYRModeParas *keptCopy() const { return m_pKept.get(); }
    const LEDRange &range() const { return m_range; }
    bool changed() const { return m_bChanged; }
    void setChanged(bool changed) { m_bChanged = changed; }
    WorkerOwner *worker() const { return m_pWorker; }

    // Takes the current parameters, their copy, the LED limits and the size
    // last seen.
    void begin();

    // The spin boxes show the record's LED size (signals blocked); a size
    // that differs from the one last seen sets the changed flag. True when
    // the size changed.
    bool syncSize(QSpinBox *width, QSpinBox *height);
    // The operator's width (height): the controller normalises it into the
    // record. False, and nothing done, for the width already held.
    bool editWidth(int value);
    bool editHeight(int value);

    // Starts the send of the screen parameters on a worker; a second start
    // while one runs is refused with the busy box.
    void send();
    // The dialog's slotTimeout.
    void poll();
    // The dialog's threadResults.
    void finishSend(ushort sendType, int result);
    // The dialog's closeEvent. Takes the focus first so that a field still
    // being edited is normalised, refuses while the worker runs, and
    // restores the kept copy when anything changed.
    void close(QCloseEvent *event);

signals:
    void KYRledChange(int result, bool bcancel);
    void KYRledwinChange(int result, bool bcancel);
    void stopPainter(bool stop);

public slots:
    // The layout editor's result after the hand-over.
    void KYRledwinChangeSlot(int result, bool bcancel);

private:
    void handOver();

    QWidget *m_pDialog;
    JxKYRController *m_pController;
    JxKYRModeParas *m_pParas = nullptr;
    std::unique_ptr<JxKYRModeParas> m_pKept;
    LEDRange m_range;
    uint16_t m_nLastWidth = 0;
    uint16_t m_nLastHeight = 0;
    bool m_bChanged = false;
    WorkerOwner *m_pWorker;
    QString m_strResultPrefix;
};
