/*
 * Makes a QIcon whose engine reads the image file only when a size, pixmap or painting is first
 * asked of it, so creating the icon reads nothing. Every engine method goes through icon(), which
 * loads m_icon once and sets m_loaded. clone copies both, so a copy of a loaded engine does not
 * read the file again. The null check answers from the file name alone until a load has happened.
 */
#include "ui/shell/DeferredFileIcon.h"

#include <QIconEngine>
#include <QPainter>

namespace {

class DeferredFileIconEngine : public QIconEngine
{
public:
    explicit DeferredFileIconEngine(const QString &fileName) : m_fileName(fileName) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine *clone() const override
    {
        auto *copy = new DeferredFileIconEngine(m_fileName);
        copy->m_icon = m_icon;
        copy->m_loaded = m_loaded;
        return copy;
    }
    QString key() const override { return QStringLiteral("DeferredFileIcon"); }

    void virtual_hook(int id, void *data) override
    {
        switch (id) {
        case AvailableSizesHook: {
            auto *arg = static_cast<AvailableSizesArgument *>(data);
            arg->sizes = icon().availableSizes(arg->mode, arg->state);
            break;
        }
        // Before any load, only an empty file name counts as null; after a load, the loaded icon's
        // own nullness decides.
        case IsNullHook:
            // Asked by every setWindowIcon: answered without reading the
            // file as long as nothing has read it yet.
            *static_cast<bool *>(data) = m_fileName.isEmpty() || (m_loaded && m_icon.isNull());
            break;
        default:
            QIconEngine::virtual_hook(id, data);
        }
    }

private:
    // The members are mutable so that const methods such as availableSizes can trigger the single
    // load.
    const QIcon &icon() const
    {
        if (!m_loaded) {
            m_icon = QIcon(m_fileName);
            m_loaded = true;
        }
        return m_icon;
    }

    QString m_fileName;
    mutable QIcon m_icon;
    mutable bool m_loaded = false;
};

} // namespace

// The returned QIcon takes ownership of the engine.
QIcon DeferredFileIcon(const QString &fileName)
{
    return QIcon(new DeferredFileIconEngine(fileName));
}
