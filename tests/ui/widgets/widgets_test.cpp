// The small widgets every window shares.
#include "ui/support/Artifacts.h"
#include "ui/support/PixelProbe.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/ImageChildLabels.h"
#include "ui/widgets/MyClickLabel.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/QImageLabel.h"
#include "ui/widgets/QImageTreeItem.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

// Runs under QTEST_MAIN because every test here builds real widgets.
class WidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void progress_data();
    void progress();
    void progressFormAndText();
    void imageButtonPlacesLabelsInParentCoordinates();
    void imageButtonKindsWithoutLabels();
    void usermodeTile();
    void usermodeBadge();
    void imageLabelAndTreeItem();
    void clickLabel();
    void statusColourReplacesOnlyTheColour_data();
    void statusColourReplacesOnlyTheColour();
    void statusLineShowsFailureRedAndSuccessBlue();
};

// setProgress from a bar that shows 40 before the call.
void WidgetsTest::progress_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("percent");
    QTest::addColumn<float>("speed");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("speedText");       // empty: hidden
    QTest::addColumn<QString>("percentText");     // empty: hidden

    // From 1 upward the speed shows in MB/s with two decimals, and a shown speed also brings up
    // the percent label, even at 0%.
    QTest::newRow("MB/s from 1 on, 0%% shown with a speed") << true << 0 << 1.5f << 0 << "1.50MB/s" << "0%";
    QTest::newRow("exactly 1 is MB/s") << true << 10 << 1.0f << 10 << "1.00MB/s" << "10%";
    // Below 1 the speed is multiplied by 1024 and shown in kb/s: 0.5 gives 512.00, and 0.001 gives
    // 1.024, shown as 1.02.
    QTest::newRow("below 1 is kb/s x 1024") << true << 50 << 0.5f << 50 << "512.00kb/s" << "50%";
    QTest::newRow("small speed") << true << 99 << 0.001f << 99 << "1.02kb/s" << "99%";
    // A speed of 0 hides the speed label but leaves the percent shown.
    QTest::newRow("speed 0 hides the speed") << true << 37 << 0.0f << 37 << "" << "37%";
    // With both percent and speed at 0, both labels are hidden.
    QTest::newRow("nothing at 0 without speed") << true << 0 << 0.0f << 0 << "" << "";
    // Above 100 the label shows 100% but the bar keeps its earlier 40, so the value is not clamped
    // into the bar.
    QTest::newRow("above 100: label 100, bar keeps its value") << true << 150 << 0.0f << 40 << "" << "100%";
    QTest::newRow("below 0: label hidden, bar keeps its value") << true << -5 << 0.0f << 40 << "" << "";
    // A negative percent with a speed shows 0% because the speed is displayed; the bar still keeps
    // 40.
    QTest::newRow("below 0 with speed: label 0") << true << -5 << 2.0f << 40 << "2.00MB/s" << "0%";
    QTest::newRow("100 exactly") << true << 100 << 0.0f << 100 << "" << "100%";
    // show false puts the bar back to 0 and hides both labels, whatever percent and speed say.
    QTest::newRow("hide resets") << false << 80 << 3.0f << 0 << "" << "";
}

void WidgetsTest::progress()
{
    QFETCH(bool, show);
    QFETCH(int, percent);
    QFETCH(float, speed);
    QFETCH(int, bar);
    QFETCH(QString, speedText);
    QFETCH(QString, percentText);

    ProgressBarWgt progress;
    // The earlier value of 40 lets each row tell whether the second call moved the bar or left it
    // alone.
    progress.setProgress(true, 40, 0.2f);
    QCOMPARE(progress.value(), 40);
    progress.setProgress(show, percent, speed);

    QCOMPARE(progress.value(), bar);
    QCOMPARE(progress.speedLabel()->text(), speedText);
    // Each label is expected to be hidden exactly when its text is empty.
    QCOMPARE(progress.speedLabel()->isHidden(), speedText.isEmpty());
    QCOMPARE(progress.percentLabel()->text(), percentText);
    QCOMPARE(progress.percentLabel()->isHidden(), percentText.isEmpty());
}

void WidgetsTest::progressFormAndText()
{
    ProgressBarWgt progress;
    QCOMPARE(progress.objectName(), QStringLiteral("ProgressBarWgt"));
    QCOMPARE(progress.minimum(), 0);
    QCOMPARE(progress.maximum(), 100);
    QVERIFY(!progress.isTextVisible());
    QCOMPARE(progress.textLabel()->text(), QStringLiteral("Send program"));
    QVERIFY(progress.speedLabel()->isHidden());
    QVERIFY(progress.percentLabel()->isHidden());
    QCOMPARE(progress.percentLabel()->alignment(), Qt::AlignRight | Qt::AlignVCenter);

    // setText puts two spaces in front of the text, so an empty text leaves just the two spaces.
    progress.setText(QString());
    QCOMPARE(progress.textLabel()->text(), QStringLiteral("  "));
    progress.setText(QStringLiteral("读取当前模式参数中，请等待..."));
    QCOMPARE(progress.textLabel()->text(), QStringLiteral("  读取当前模式参数中，请等待..."));
}

void WidgetsTest::imageButtonPlacesLabelsInParentCoordinates()
{
    QWidget row;
    // With the boolean false the button takes kImageButtonDefaultStyle; plain, built with true,
    // has no style sheet.
    QImageButton button(417, 1, 52, 58, false, 0, &row);
    QCOMPARE(button.geometry(), QRect(417, 1, 52, 58));
    QCOMPARE(button.styleSheet(), QString::fromLatin1(kImageButtonDefaultStyle));
    // The geometries are in the parent's coordinates: the icon at (431, 8) minus the button's
    // origin (417, 1) lands at (14, 7), and the text at (417, 37) lands at (0, 36).
    button.setGeometries(431, 8, 24, 24, 417, 37, 52, 17);
    QCOMPARE(button.iconLabel()->pos(), QPoint(14, 7));
    // Equal minimum and maximum sizes fix the icon at 24x24.
    QCOMPARE(button.iconLabel()->minimumSize(), QSize(24, 24));
    QCOMPARE(button.iconLabel()->maximumSize(), QSize(24, 24));
    QCOMPARE(button.textLabel()->geometry(), QRect(0, 36, 52, 17));
    QCOMPARE(button.textLabel()->alignment(), Qt::AlignTop | Qt::AlignHCenter);
    QVERIFY(button.iconLabel()->hasScaledContents());

    button.setText(QStringLiteral("配置文件"));
    QCOMPARE(button.textLabel()->text(), QStringLiteral("配置文件"));
    QVERIFY(button.text().isEmpty());   // the push button's own text stays empty

    // Moving only the icon converts the same way: (420, 11) less (417, 1) gives (3, 10).
    button.setIconGeometry(420, 11, 16, 16);
    QCOMPARE(button.iconLabel()->geometry(), QRect(3, 10, 16, 16));

    QImageButton plain(0, 0, 10, 10, true, 0);
    QVERIFY(plain.styleSheet().isEmpty());
}

void WidgetsTest::imageButtonKindsWithoutLabels()
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);

    // Kind 1 has an icon label but no text label, and setText is ignored without failing.
    QImageButton iconOnly(0, 0, 20, 20, false, 1);
    QVERIFY(iconOnly.iconLabel());
    QVERIFY(!iconOnly.textLabel());
    iconOnly.setText(QStringLiteral("ignored"));
    iconOnly.setGeometries(1, 1, 8, 8, 0, 0, 20, 10);
    iconOnly.setPixmap(pixmap);
    QVERIFY(!iconOnly.iconLabel()->pixmap(Qt::ReturnByValue).isNull());

    // Kinds 2 and -1 create neither label, and every setter has to cope with both missing.
    for (int kind : {2, -1}) {
        QImageButton bare(0, 0, 20, 20, false, kind);
        QVERIFY(!bare.iconLabel());
        QVERIFY(!bare.textLabel());
        bare.setText(QStringLiteral("ignored"));
        bare.setPixmap(pixmap);
        bare.setIconGeometry(0, 0, 4, 4);
        bare.setGeometries(0, 0, 4, 4, 0, 0, 4, 4);
        // The button may have other children, but none of them may be a QLabel.
        QVERIFY(bare.children().isEmpty() || !bare.findChild<QLabel *>());
    }
}

void WidgetsTest::usermodeTile()
{
    // With true this tile has no sheet of its own; its icon is not scaled and its sheet draws a
    // blue border.
    QImageUsermode tile(0, 0, 68, 56, true, 0);
    QVERIFY(tile.styleSheet().isEmpty());
    QCOMPARE(tile.textLabel()->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QVERIFY(!tile.iconLabel()->hasScaledContents());
    QVERIFY(tile.iconLabel()->styleSheet().contains(QLatin1String("border-color: #0000FF")));
    // At origin (0, 0) the parent-relative text geometry comes out equal to the given values.
    tile.setGeometries(0, 0, 68, 40, 10, 40, 68, 16);
    QCOMPARE(tile.textLabel()->geometry(), QRect(10, 40, 68, 16));
    // setTextLayout(false) leaves the text aligned left and top.
    tile.setTextLayout(false);
    QCOMPARE(tile.textLabel()->alignment(), Qt::AlignLeft | Qt::AlignTop);

    QImageUsermode iconOnly(0, 0, 68, 56, true, 1);
    QVERIFY(!iconOnly.textLabel());
    QVERIFY(!iconOnly.iconLabel()->hasScaledContents());
    // The icon-only tile has no text label, and setTextLayout still has to return.
    iconOnly.setTextLayout(false);
}

void WidgetsTest::usermodeBadge()
{
    QPixmap picture(120, 90);
    picture.fill(Qt::blue);

    // Without a badge the picture comes back pixel for pixel; both sides are converted to RGB32
    // before comparing.
    const QImage plain = QImageUsermode::withBadge(picture, false).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(plain, picture.toImage().convertToFormat(QImage::Format_RGB32));

    const QImage badged = QImageUsermode::withBadge(picture, true).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(badged.size(), picture.size());
    // The badge ends at (102, 72) whatever the picture's size: lime inside,
    // the picture beyond its corner.
    QCOMPARE(QColor(badged.pixel(101, 71)), QColor(0, 255, 0));
    // The corner at (102, 72) lies outside the badge, so the badge covers x below 102 and y below
    // 72.
    QCOMPARE(QColor(badged.pixel(102, 72)), QColor(Qt::blue));
    QCOMPARE(QColor(badged.pixel(101, 72)), QColor(Qt::blue));
    QCOMPARE(QColor(badged.pixel(0, 0)), QColor(Qt::blue));
    // Any pixel with a grey level under 80 inside the badge area is taken as its black text.
    bool darkText = false;
    for (int x = 60; x < 102 && !darkText; ++x)
        for (int y = 55; y < 72 && !darkText; ++y)
            darkText = qGray(badged.pixel(x, y)) < 80;
    QVERIFY2(darkText, "the badge text is drawn in black");

    QImageUsermode tile(0, 0, 102, 90, true, 0);
    // Setting the pixmap with the badge flag must give the tile's icon the same image that
    // withBadge produces.
    tile.setPixmap(picture, true);
    QCOMPARE(tile.iconLabel()->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32), badged);
}

void WidgetsTest::imageLabelAndTreeItem()
{
    QImageLabel label(100, 50, 80, 40, false);
    // Again converted from the parent's coordinates: (110, 55) minus the label's origin (100, 50)
    // is (10, 5), and 130 minus 100 is 30.
    label.setGeometries(110, 55, 16, 16, 130, 55, 40, 17);
    QCOMPARE(label.iconLabel()->geometry(), QRect(10, 5, 16, 16));
    QCOMPARE(label.textLabel()->geometry(), QRect(30, 5, 40, 17));
    label.setText(QStringLiteral("亮度"));
    QCOMPARE(label.textLabel()->text(), QStringLiteral("亮度"));
    // As with the button, the text goes into the child label and the widget's own text stays
    // empty.
    QVERIFY(label.text().isEmpty());

    QImageTreeItem item(0, 0, 160, 55, false);
    item.setIconGeometry(0, 9, 56, 36);
    item.setNameGeometry(61, 6, 100, 25);
    item.setInfoGeometry(61, 28, 100, 25);
    QCOMPARE(item.iconLabel()->geometry(), QRect(0, 9, 56, 36));
    QCOMPARE(item.nameLabel()->geometry(), QRect(61, 6, 100, 25));
    QCOMPARE(item.infoLabel()->geometry(), QRect(61, 28, 100, 25));
    QVERIFY(item.iconLabel()->hasScaledContents());

    // The third argument picks the info colour: true gives black, false gives #999999.
    item.setTexts(QStringLiteral("HDMI1 "), QStringLiteral("1920x1080@60Hz"), true);
    QCOMPARE(item.nameLabel()->text(), QStringLiteral("HDMI1 "));
    QCOMPARE(item.infoLabel()->styleSheet(), QStringLiteral("font: 75 12px ;color:black;"));
    item.setTexts(QStringLiteral("DP "), QStringLiteral("无信号"), false);
    QCOMPARE(item.infoLabel()->text(), QStringLiteral("无信号"));
    QCOMPARE(item.infoLabel()->styleSheet(), QStringLiteral("font: 75 12px ;color:#999999;"));

    // An item whose origin is (20, 10) places its name at (40, 12) less that origin, which is (20,
    // 2).
    QImageTreeItem offset(20, 10, 140, 45, true);
    offset.setNameGeometry(40, 12, 150, 16);
    QCOMPARE(offset.nameLabel()->pos(), QPoint(20, 2));
}

void WidgetsTest::clickLabel()
{
    MyClickLabel label;
    label.resize(40, 20);
    QCOMPARE(label.objectName(), QStringLiteral("labelClick"));
    QCOMPARE(label.styleSheet(), QStringLiteral("QLabel:hover{color:blue;}"));
    QSignalSpy clicked(&label, &MyClickLabel::clicked);

    // A left press alone emits nothing; the click signal comes only when the left button is
    // released.
    QTest::mousePress(&label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);   // pressing alone is no click
    QTest::mouseRelease(&label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // Right and middle clicks never emit, so the count stays at 1.
    QTest::mouseClick(&label, Qt::RightButton);
    QTest::mouseClick(&label, Qt::MiddleButton);
    QCOMPARE(clicked.count(), 1);
}

// The status lines' colour: only the "color" declaration of the line's own
// sheet changes; border colours and the rest stay as the form wrote them.
void WidgetsTest::statusColourReplacesOnlyTheColour_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");
    const QString mainWindow = QString::fromUtf8(
        "border:1px solid;\nborder-color: rgb(195, 195, 195);\nfont-size: 15px;\ncolor: #1175D9;");
    // The rows show success as #1175D9 and failure as #ff5038, so success on a sheet that already
    // holds #1175D9 changes nothing.
    QTest::newRow("main window, success: unchanged") << mainWindow << true << mainWindow;
    QTest::newRow("main window, failure")
        << mainWindow << false
        << QString::fromUtf8("border:1px solid;\nborder-color: rgb(195, 195, 195);\nfont-size: 15px;\ncolor: #ff5038;");
    // An existing colour is replaced with the new one.
    QTest::newRow("a colour alone") << QString("color: #ff5038;") << true << QString("color: #1175D9;");
    // With no colour declaration yet, the new one is appended directly after the last character,
    // with no space.
    QTest::newRow("no colour yet") << QString("border:0px;;\nfont-size: 15px;") << false
                                   << QString("border:0px;;\nfont-size: 15px;color: #ff5038;");
    // The old color declaration is removed and the new one goes at the end; the space after its
    // semicolon stays, and selection-color is not taken for it.
    QTest::newRow("colour first, selection colour kept")
        << QString("color:blue; selection-color: #0a214c;") << false
        << QString(" selection-color: #0a214c;color: #ff5038;");
    // An empty sheet receives just the colour declaration.
    QTest::newRow("empty sheet") << QString() << true << QString("color: #1175D9;");
}

void WidgetsTest::statusColourReplacesOnlyTheColour()
{
    QFETCH(QString, style);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    QCOMPARE(StyleWithColour(style, ok ? kStatusSuccessColour : kStatusFailureColour), result);
}

// Drawn: a failure text is red and has no blue, a success text is blue and
// has no red; the line keeps its grey border either way.
void WidgetsTest::statusLineShowsFailureRedAndSuccessBlue()
{
    QLabel line;
    // This is the same sheet as the main-window rows above, so the drawn result can be checked
    // against it.
    line.setStyleSheet(QString::fromUtf8(
        "border:1px solid;\nborder-color: rgb(195, 195, 195);\nfont-size: 15px;\ncolor: #1175D9;"));
    line.resize(420, 24);
    ShowStatusText(&line, QString::fromUtf8("查询视频处理器失败，未检测到设备! "), false);
    QCOMPARE(line.text(), QString::fromUtf8("查询视频处理器失败，未检测到设备! "));
    SaveArtifact(&line, QStringLiteral("status_line_failure"));
    // At least 20 pixels close to the status red, and none close to the blue, count as red text.
    QVERIFY2(uitest::CountNear(&line, uitest::StatusRed()) >= 20, "no red text");
    QCOMPARE(uitest::CountNear(&line, uitest::StatusBlue()), 0);
    // The pixel at (0, 12) lies on the left border, which must stay within 8 of the grey 195.
    QVERIFY(uitest::NearColour(line.grab().toImage().pixelColor(0, 12), QColor(195, 195, 195), 8));

    ShowStatusText(&line, QString::fromUtf8("连接视频处理器成功！"), true);
    SaveArtifact(&line, QStringLiteral("status_line_success"));
    // After the success text the colours swap: blue pixels are required and no red may remain.
    QVERIFY2(uitest::CountNear(&line, uitest::StatusBlue()) >= 20, "no blue text");
    QCOMPARE(uitest::CountNear(&line, uitest::StatusRed()), 0);
}

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
