#include "ui/settings/PopupSends.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace {

// Closed popups whose sends are still outstanding: one busy pointer for all.
int s_nBusyPopups = 0;

} // namespace

PopupSends::PopupSends(QWidget *popup, WorkerOwner *own)
    : QObject(popup), m_pOwn(own ? own : new WorkerOwner(popup, nullptr, nullptr, nullptr))
{
}

PopupSends::~PopupSends()
{
    showBusy(false);
}

void PopupSends::showBusy(bool busy)
{
    if (busy == m_bBusyShown)
        return;
    m_bBusyShown = busy;
    if (busy) {
        // Busy, not waiting: every window still takes input meanwhile.
        if (s_nBusyPopups++ == 0)
            QApplication::setOverrideCursor(Qt::BusyCursor);
    } else if (--s_nBusyPopups == 0) {
        QApplication::restoreOverrideCursor();
    }
}

void PopupSends::sendThrough(WorkerOwner *owner)
{
    m_pThrough = owner;
}

WorkerOwner *PopupSends::owner() const
{
    return m_pThrough ? m_pThrough.data() : m_pOwn;
}

void PopupSends::post(DeviceSend send)
{
    ++m_nOutstanding;
    QPointer<PopupSends> self(this);
    const bool sends = static_cast<bool>(send.operation);
    // The popup's steps run only while it is there; it stays until its
    // sends are answered, so only a popup torn down with its owner misses one.
    send.prepare = [self, sends, prepare = std::move(send.prepare)] {
        if (!self)
            return false;
        const bool go = !prepare || prepare();
        if (!go || !sends)
            self->ended();
        return go;
    };
    send.then = [self, then = std::move(send.then)](int result) {
        if (!self)
            return;
        if (then)
            then(result);
        if (self)
            self->ended();
    };
    owner()->send(std::move(send));
}

void PopupSends::postLatest(bool &waiting, DeviceSend send)
{
    if (waiting)
        return;
    waiting = true;
    send.prepare = [&waiting, prepare = std::move(send.prepare)] {
        waiting = false;
        return !prepare || prepare();
    };
    post(std::move(send));
}

void PopupSends::ended()
{
    if (m_nOutstanding > 0 && --m_nOutstanding == 0) {
        showBusy(false);
        emit settled();
    }
}

void PopupSends::deleteWhenSettled(QWidget *popup)
{
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    if (outstanding()) {
        showBusy(true);
        connect(this, &PopupSends::settled, popup, &QObject::deleteLater, Qt::UniqueConnection);
    } else {
        popup->deleteLater();
    }
}
