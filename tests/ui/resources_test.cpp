#include "ui/common/ResourcePaths.h"

#include <QtTest>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextCodec>

namespace {

QString artifactDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + "/../test-artifacts";
    QDir().mkpath(dir);
    return dir;
}

QString readStyleSheet(bool *ok)
{
    QFile file(ResourcePaths::StyleSheet);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    const QByteArray bytes = file.readAll();
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    *ok = state.invalidChars == 0;
    return text;
}

bool near(const QColor &a, const QColor &b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A slider that tells where its style put the handle.
class ProbeSlider : public QSlider
{
public:
    using QSlider::QSlider;
    QRect handleRect()
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }
};

QtMessageHandler previousHandler = nullptr;
QStringList *capturedWarnings = nullptr;

void captureWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (capturedWarnings && type == QtWarningMsg)
        capturedWarnings->append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

class ResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyListedPictureLoads_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : ResourcePaths::AllImages)
            QTest::newRow(path) << QString::fromUtf8(path);
    }

    // Each picture opens from the compiled-in resources and shows something:
    // a file that is missing, unreadable or drawn empty would leave a blank
    // button in some window.
    void everyListedPictureLoads()
    {
        QFETCH(QString, path);
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
        int visible = 0;
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                visible += qAlpha(argb.pixel(x, y)) > 0;
        QVERIFY2(visible >= argb.width() * argb.height() / 10, qPrintable(path + " is almost empty"));
    }

    void picturesFitTheirPlaces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        namespace R = ResourcePaths;
        // Sizes the forms and painters rely on: the slider handle is 16 px
        // wide in the style sheet, the switch sits in a 32 x 16 place, crop
        // dots in 8 x 8, the read-back picture is the whole 130 x 30 button,
        // user-mode pictures fill the 102 x 72 icon label whose corner
        // carries the in-use badge, patterns fill 100 x 60 labels and the
        // limits picture the 580 x 600 window.
        const struct {
            const char *path;
            QSize size;
        } rows[] = {
            {R::SliderHandle, {16, 16}},      {R::SliderHandleHover, {16, 16}},
            {R::SwitchOn, {32, 16}},          {R::SwitchOff, {32, 16}},
            {R::CropLive, {8, 8}},            {R::CropNoSignal, {8, 8}},
            {R::ReadBackButton, {130, 30}},   {R::UserModeUsed, {102, 72}},
            {R::UserModeEmpty, {102, 72}},    {R::PatternColourBars, {100, 60}},
            {R::LayoutLimits, {580, 600}},    {R::SourceHdmi20, {56, 36}},
            {R::WindowIcon1, {24, 24}},       {R::CloseWindow, {24, 24}},
        };
        for (const auto &row : rows)
            QTest::newRow(row.path) << QString::fromUtf8(row.path) << row.size;
    }

    void picturesFitTheirPlaces()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QCOMPARE(QImageReader(path).size(), size);
    }

    // The collection holds the style sheet and the listed pictures, nothing
    // else, and the list names no picture twice.
    void collectionMatchesTheList()
    {
        QSet<QString> listed;
        for (const char *path : ResourcePaths::AllImages) {
            const QString p = QString::fromUtf8(path);
            QVERIFY2(!listed.contains(p), qPrintable(p + " is listed twice"));
            listed.insert(p);
        }
        listed.insert(ResourcePaths::StyleSheet);

        QSet<QString> compiled;
        QDirIterator it(":/Qss", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            compiled.insert(it.next());

        const QStringList unlisted = (compiled - listed).values();
        const QStringList missing = (listed - compiled).values();
        QVERIFY2(unlisted.isEmpty(), qPrintable("compiled in but not listed: " + unlisted.join(", ")));
        QVERIFY2(missing.isEmpty(), qPrintable("listed but not compiled in: " + missing.join(", ")));
        QVERIFY(QString(ResourcePaths::WindowIcons[5]).endsWith("/huamian6.png"));
        QVERIFY(QString(ResourcePaths::SourceIcons[8].live).endsWith("/HDMI1.3.png"));
        QVERIFY(QString(ResourcePaths::SplicePictures[1]).endsWith("/chuizhi.png"));
        QVERIFY(QString(ResourcePaths::TestPatterns[6]).endsWith(QString::fromUtf8("/竖线.png")));
    }

    // The window icon carries every size a desktop asks for, from the small
    // title-bar icon to the large one.
    void programIconHoldsEverySize()
    {
        QImageReader reader(ResourcePaths::AppIcon);
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        QSet<int> sides;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(image.width(), image.height());
            sides.insert(image.width());
        }
        for (int side : {16, 24, 32, 48, 256})
            QVERIFY2(sides.contains(side), qPrintable(QString("no %1 px icon").arg(side)));
    }

    void styleSheetIsUtf8WithTheSliderHandleRule()
    {
        bool ok = false;
        const QString sheet = readStyleSheet(&ok);
        QVERIFY2(ok, "the style sheet does not open or is not UTF-8");
        QVERIFY(sheet.contains(QString::fromUtf8("font: 13px \"微软雅黑\"")));
        const QRegularExpression handle(
            R"(QSlider::handle:horizontal\s*\{[^}]*border-image:\s*url\(:/Qss/KYR ICO/42\.png\);[^}]*\})");
        QVERIFY(handle.match(sheet).hasMatch());
        const QRegularExpression hover(
            R"(QSlider::handle:horizontal:hover\s*\{[^}]*border-image:\s*url\(:/Qss/KYR ICO/68\.png\);[^}]*\})");
        QVERIFY(hover.match(sheet).hasMatch());
    }

    // Applied to the application, the sheet parses without a warning and a
    // slider shows the handle picture on a blue filled and a grey open groove.
    void styleSheetStylesASlider()
    {
        bool ok = false;
        const QString sheet = readStyleSheet(&ok);
        QVERIFY(ok);
        QStringList warnings;
        capturedWarnings = &warnings;
        previousHandler = qInstallMessageHandler(captureWarnings);
        qApp->setStyleSheet(sheet);

        ProbeSlider slider(Qt::Horizontal);
        slider.setRange(0, 100);
        slider.setValue(50);
        slider.resize(240, 30);
        const QImage shot = slider.grab().toImage();
        qInstallMessageHandler(previousHandler);
        capturedWarnings = nullptr;
        qApp->setStyleSheet(QString());
        shot.save(artifactDir() + "/resources_slider.png");

        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n")));
        const QRect handle = slider.handleRect();
        QVERIFY(handle.isValid());
        const int grooveY = slider.height() / 2;
        // The handle picture: white in the middle inside a blue ring.
        QVERIFY2(near(shot.pixelColor(handle.center()), Qt::white), qPrintable(shot.pixelColor(handle.center()).name()));
        QVERIFY(near(shot.pixelColor(handle.center().x() - 6, handle.center().y()), QColor("#439cf3"), 40));
        QVERIFY2(near(shot.pixelColor(handle.left() - 20, grooveY), QColor("#439cf3")),
                 qPrintable(shot.pixelColor(handle.left() - 20, grooveY).name()));
        QVERIFY2(near(shot.pixelColor(handle.right() + 20, grooveY), QColor("#bcbcbc")),
                 qPrintable(shot.pixelColor(handle.right() + 20, grooveY).name()));
    }

    // A button that cannot be pressed looks so: under the sheet its face,
    // border and text are grey where an enabled button is white with a blue
    // border and dark text.
    void styleSheetGreysADisabledButton()
    {
        bool ok = false;
        const QString sheet = readStyleSheet(&ok);
        QVERIFY(ok);
        qApp->setStyleSheet(sheet);
        QWidget row;
        row.setStyleSheet(QString());
        QPushButton enabled(QString::fromUtf8("更新"), &row);
        QPushButton disabled(QString::fromUtf8("更新"), &row);
        enabled.setGeometry(10, 10, 100, 30);
        disabled.setGeometry(130, 10, 100, 30);
        disabled.setEnabled(false);
        row.resize(240, 50);
        const QImage on = enabled.grab().toImage();
        const QImage off = disabled.grab().toImage();
        row.grab().save(artifactDir() + "/resources_buttons_enabled_disabled.png");
        qApp->setStyleSheet(QString());

        // Face (left of the text), border (top edge, middle).
        const QPoint face(6, 15), border(50, 0);
        QVERIFY2(near(on.pixelColor(face), Qt::white), qPrintable(on.pixelColor(face).name()));
        QVERIFY2(near(off.pixelColor(face), QColor("#EEEEEE")), qPrintable(off.pixelColor(face).name()));
        QVERIFY2(near(on.pixelColor(border), QColor("#0c5194"), 24), qPrintable(on.pixelColor(border).name()));
        QVERIFY2(near(off.pixelColor(border), QColor("#BBBBBB"), 24), qPrintable(off.pixelColor(border).name()));
        // The text: the darkest pixel inside the border.
        const auto darkest = [](const QImage &image) {
            int least = 255;
            for (int y = 4; y < image.height() - 4; ++y)
                for (int x = 4; x < image.width() - 4; ++x)
                    least = std::min(least, qGray(image.pixel(x, y)));
            return least;
        };
        QVERIFY2(darkest(on) < 90, qPrintable(QString::number(darkest(on))));
        QVERIFY2(darkest(off) > 130, qPrintable(QString::number(darkest(off))));
    }
};

QTEST_MAIN(ResourcesTest)
#include "resources_test.moc"
