#include "ui/widgets/DeferredFileIcon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QVector>

#include <algorithm>

namespace {

// Every picture of the file, read on first use; every mode and state shows
// them as they are. Sizes asked of an engine are device pixels, so the
// pictures are picked and scaled here, not through another QIcon (which would
// apply the screen's pixel ratio a second time).
class DeferredFileIconEngine : public QIconEngine
{
public:
    explicit DeferredFileIconEngine(const QString &fileName) : m_fileName(fileName) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap picture = pixmap(rect.size(), mode, state);
        if (picture.isNull())
            return;
        const QSize size = picture.size();
        painter->drawPixmap(rect.x() + (rect.width() - size.width()) / 2,
                            rect.y() + (rect.height() - size.height()) / 2, picture);
    }
    // The picture that suits size, scaled down when it is larger.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap *best = bestFor(size);
        if (!best)
            return QPixmap();
        const QSize shown = actualSize(size, mode, state);
        return shown == best->size() ? *best : best->scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QPixmap *best = bestFor(size);
        if (!best)
            return QSize();
        const QSize own = best->size();
        return own.width() <= size.width() && own.height() <= size.height() ? own
                                                                             : own.scaled(size, Qt::KeepAspectRatio);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) const override
    {
        QList<QSize> sizes;
        for (const QPixmap &picture : pictures())
            sizes << picture.size();
        return sizes;
    }
    QIconEngine *clone() const override
    {
        auto *copy = new DeferredFileIconEngine(m_fileName);
        copy->m_pictures = m_pictures;
        copy->m_loaded = m_loaded;
        return copy;
    }
    QString key() const override { return QStringLiteral("DeferredFileIcon"); }

    void virtual_hook(int id, void *data) override
    {
        switch (id) {
        case AvailableSizesHook: {
            auto *arg = static_cast<AvailableSizesArgument *>(data);
            arg->sizes = availableSizes(arg->mode, arg->state);
            break;
        }
        case IsNullHook:
            // Asked by every setWindowIcon: answered without reading the
            // file as long as nothing has read it yet.
            *static_cast<bool *>(data) = m_fileName.isEmpty() || (m_loaded && m_pictures.isEmpty());
            break;
        default:
            QIconEngine::virtual_hook(id, data);
        }
    }

private:
    const QVector<QPixmap> &pictures() const
    {
        if (!m_loaded) {
            m_loaded = true;
            QImageReader reader(m_fileName);
            const int count = std::max(reader.imageCount(), 1);
            for (int i = 0; i < count; ++i) {
                if (i > 0 && !reader.jumpToImage(i))
                    break;
                const QImage image = reader.read();
                if (!image.isNull())
                    m_pictures << QPixmap::fromImage(image);
            }
        }
        return m_pictures;
    }

    // The smallest picture at least as large as size, else the largest.
    const QPixmap *bestFor(const QSize &size) const
    {
        const QPixmap *best = nullptr;
        for (const QPixmap &picture : pictures()) {
            const bool covers = picture.width() >= size.width() && picture.height() >= size.height();
            if (!best) {
                best = &picture;
                continue;
            }
            const bool bestCovers = best->width() >= size.width() && best->height() >= size.height();
            if (covers ? (!bestCovers || picture.width() < best->width()) : (!bestCovers && picture.width() > best->width()))
                best = &picture;
        }
        return best;
    }

    QString m_fileName;
    mutable QVector<QPixmap> m_pictures;
    mutable bool m_loaded = false;
};

} // namespace

QIcon DeferredFileIcon(const QString &fileName)
{
    return QIcon(new DeferredFileIconEngine(fileName));
}
