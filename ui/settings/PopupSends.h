#pragma once
// The device sends of one popup (the picture-quality dialog, the brightness
// and volume popups). They run on a worker owner's sends (WorkerOwner::send):
// one after another on a worker while the popup stays usable, so a slider
// can still be dragged while the processor is slow to answer.
//
// The owner is the popup's own, or one that outlives it (the main window's):
// a change still waiting when the popup closes is then sent after the popup
// has left the screen. A popup stays alive, hidden, until its sends have
// been answered, since their results are reported through it. Meanwhile the
// pointer is busy over every window of the program: the operator sees that
// the processor is still being written to, though no window shows it.

#include "ui/workers/WorkerOwner.h"

#include <QObject>
#include <QPointer>

class QWidget;

class PopupSends : public QObject
{
    Q_OBJECT

public:
    // Sends through own, an owner made on popup (one without a progress
    // line when own is null), until sendThrough names another.
    explicit PopupSends(QWidget *popup, WorkerOwner *own = nullptr);

    // From now on through owner; null goes back to the popup's own.
    void sendThrough(WorkerOwner *owner);
    WorkerOwner *owner() const;

    void post(DeviceSend send);
    // As post, except while a send posted with the same flag still waits for
    // its turn: then nothing is added, since that send takes the popup's
    // latest state when it prepares. waiting lives as long as the popup.
    void postLatest(bool &waiting, DeviceSend send);
    // A send of this popup runs or waits.
    bool outstanding() const { return m_nOutstanding > 0; }
    // popup is not deleted when closed any more: it goes once the sends are
    // answered, or now when there are none. Until then the pointer is busy.
    void deleteWhenSettled(QWidget *popup);
    ~PopupSends() override;

signals:
    // The last outstanding send has been answered (or had nothing to send).
    void settled();

private:
    void ended();

    // The busy pointer of a closed popup's sends, on or off.
    void showBusy(bool busy);

    WorkerOwner *m_pOwn;
    QPointer<WorkerOwner> m_pThrough;
    int m_nOutstanding = 0;
    bool m_bBusyShown = false;
};
