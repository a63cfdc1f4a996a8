// After a read the main window's views are brought up to date where they
// are: the user-mode tiles, window tiles and source-tree rows that stay keep
// their widgets and show what changed; widgets are made only for what is new
// and taken away for what went. End to end: the window connected at start to
// the emulated KYR-T32 (32 user-mode slots, the first and third stored, 15
// open windows, 8 sources and 2 active crops), which then changes, and the
// read-all button.
#include "ui/support/Artifacts.h"
#include "ui/support/HeldAnswer.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/QImageTreeItem.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QTreeView>
#include <QtTest>

#include <atomic>

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The tiles in a list's viewport that no row shows (yet), oldest first.
QList<QPointer<QImageUsermode>> HiddenTiles(QListWidget *list)
{
    QList<QPointer<QImageUsermode>> tiles;
    for (QImageUsermode *tile : list->viewport()->findChildren<QImageUsermode *>(QString(), Qt::FindDirectChildrenOnly))
        if (tile->isHidden())
            tiles << tile;
    return tiles;
}

// The widget of every row of a list, in row order.
QList<QPointer<QWidget>> RowWidgets(QListWidget *list)
{
    QList<QPointer<QWidget>> widgets;
    for (int row = 0; row < list->count(); ++row)
        widgets << QPointer<QWidget>(list->itemWidget(list->item(row)));
    return widgets;
}

// The widget of every source row and crop row of the tree, sources first in
// order, each followed by its crops.
QList<QPointer<QWidget>> TreeWidgets(QTreeView *tree)
{
    QList<QPointer<QWidget>> widgets;
    QAbstractItemModel *model = tree->model();
    for (int s = 0; s < model->rowCount(); ++s) {
        const QModelIndex source = model->index(s, 0);
        widgets << QPointer<QWidget>(tree->indexWidget(source));
        for (int c = 0; c < model->rowCount(source); ++c)
            widgets << QPointer<QWidget>(tree->indexWidget(model->index(c, 0, source)));
    }
    return widgets;
}

QImageUsermode *Tile(QListWidget *list, int row)
{
    return qobject_cast<QImageUsermode *>(list->itemWidget(list->item(row)));
}

// What a tile's picture shows as its maker keyed it, for every row.
QStringList PictureKeys(QListWidget *list)
{
    QStringList keys;
    for (int row = 0; row < list->count(); ++row)
        keys << (Tile(list, row) ? Tile(list, row)->pictureKey() : QString());
    return keys;
}

// Where a slot's stored setup lies among the emulated processor's registers.
constexpr uint32_t SlotAddress(uint16_t slot)
{
    return 0x1000u * (slot + 1u);
}

// The status word of window w.
constexpr uint32_t WindowStatusAddress(uint16_t w)
{
    return 0x8E0u + 0x1Au * w;
}

} // namespace

class ViewsInPlaceTest : public uitest::StartedWindowTest
{
    Q_OBJECT

    QListWidget *userModes() const { return ui()->listUserModle; }
    QListWidget *windows() const { return ui()->listPicArea; }

private slots:
    void initTestCase()
    {
        enterTestNetwork();
        ApplyFontSubstitutions();
        ApplyStyleSheet(*qApp, QStringLiteral(":/Qss/style.qss"));
    }

    void init() { openAppFolder(); }
    void cleanup() { closeEverything(); }

    // The processor stores a setup in slot 2 and closes window 5: the read
    // gives slot 2's tile the picture of a stored mode and takes away the
    // tile of window 5; every other tile and every tree row is the widget it
    // was, showing what it showed.
    void readUpdatesTheViewsInPlace()
    {
        connectedWindow();
        const QList<QPointer<QWidget>> userTiles = RowWidgets(userModes());
        const QList<QPointer<QWidget>> windowTiles = RowWidgets(windows());
        const QList<QPointer<QWidget>> treeRows = TreeWidgets(ui()->treeView);
        const QStringList pictures = PictureKeys(userModes());
        QCOMPARE(userTiles.size(), 32);
        QCOMPARE(windowTiles.size(), 15);
        QCOMPARE(treeRows.size(), 8 + 2);   // the sources, and the two active crops of the first

        dev().writeRegisters(SlotAddress(1), dev().readRegisters(SlotAddress(0), 1762));
        dev().writeRegisters(WindowStatusAddress(4), {0x00, 0x00});
        readAll();
        QCOMPARE(ui()->label_tishi->text(), Text("查询视频处理器参数成功!"));

        // User modes: the same 32 widgets; only slot 2's picture is new.
        const QList<QPointer<QWidget>> userAfter = RowWidgets(userModes());
        QCOMPARE(userAfter.size(), 32);
        for (int row = 0; row < 32; ++row)
            QVERIFY2(userAfter[row] && userAfter[row] == userTiles[row], qPrintable(QString::number(row)));
        const QStringList picturesAfter = PictureKeys(userModes());
        for (int row = 0; row < 32; ++row)
            QVERIFY2((picturesAfter[row] != pictures[row]) == (row == 1), qPrintable(QString::number(row)));
        QVERIFY(m_window->currentController()->UserModes[1]->UserMode_Status);

        // Windows: window 5's tile is gone, the 14 others are the same widgets.
        const QList<QPointer<QWidget>> windowAfter = RowWidgets(windows());
        QCOMPARE(windowAfter.size(), 14);
        QList<QPointer<QWidget>> expected = windowTiles;
        expected.removeAt(3);   // rows: windows 1, 2, 3, 5, 6 ...; window 4 was closed already
        for (int row = 0; row < 14; ++row)
            QVERIFY2(windowAfter[row] && windowAfter[row] == expected[row], qPrintable(QString::number(row)));
        QVERIFY(windowTiles[3].isNull());
        QCOMPARE(ui()->lbl_picarea_count->text(), Text("画面列表 ( 14 )"));

        // Sources and crops: the same rows.
        QCOMPARE(TreeWidgets(ui()->treeView), treeRows);
        SaveArtifact(m_window.get(), QStringLiteral("views_in_place_after_read"));
    }

    // While the start-up connect runs, the window makes the tiles its result
    // may show: on a first start as many as any processor may report (16
    // windows, 64 user modes). The result shows those it needs, in the
    // order they were made, each with its own picture, and lets go of the
    // rest. Every answer of the connect is held a moment, well inside its
    // time-out, until the spares are there.
    void tilesMadeWhileTheStartUpConnectRunsAreTheOnesShown()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        std::atomic<bool> holding{true};
        int seen = 0;
        auto hold = std::make_unique<uitest::HeldAnswer>(dev(), [&](const emu::RequestRecord &) {
            return ++seen > 1 && holding.load();
        });
        m_window = uitest::ShowMainWindow(m_app->path(), true, false);
        QElapsedTimer guard;
        guard.start();
        while (HiddenTiles(userModes()).size() < 64 || HiddenTiles(windows()).size() < 16) {
            QVERIFY2(m_window->workerRunning(), "the connect ended before the spare tiles were made");
            QVERIFY(guard.elapsed() < uitest::kWindowOperationMs);
            QTest::qWait(50);
            hold->release();
        }
        QCOMPARE(userModes()->count(), 0);
        QCOMPARE(windows()->count(), 0);
        const QList<QPointer<QImageUsermode>> userSpares = HiddenTiles(userModes());
        const QList<QPointer<QImageUsermode>> windowSpares = HiddenTiles(windows());
        holding = false;
        hold.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning(), uitest::kWindowOperationMs);
        JxKYRController *c = m_window->currentController();
        QVERIFY2(c && c->Connected, qPrintable(ui()->label_tishi->text()));

        const QList<QPointer<QWidget>> userTiles = RowWidgets(userModes());
        QCOMPARE(userTiles.size(), 32);
        for (int row = 0; row < 32; ++row) {
            QVERIFY2(userTiles[row] && userTiles[row] == userSpares[row].data(), qPrintable(QString::number(row)));
            const int number = row + 1;
            const bool used = c->UserModes[static_cast<std::size_t>(row)]->UserMode_Status;
            const bool inUse = used && c->UserMode_Ord == number;
            QCOMPARE(Tile(userModes(), row)->pictureKey(), QStringLiteral("%1/%2/%3").arg(used).arg(number).arg(inUse));
        }
        QVERIFY(PictureKeys(userModes()).at(0).startsWith(QLatin1String("1/")));   // slot 1 is stored
        const QList<QPointer<QWidget>> windowTiles = RowWidgets(windows());
        QCOMPARE(windowTiles.size(), 15);
        for (int row = 0; row < 15; ++row) {
            QVERIFY2(windowTiles[row] && windowTiles[row] == windowSpares[row].data(), qPrintable(QString::number(row)));
            QImageUsermode *tile = Tile(windows(), row);
            QCOMPARE(tile->pictureKey(), QStringLiteral("window/%1").arg(tile->group()->id(tile)));
        }
        // The spares not needed go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(HiddenTiles(userModes()).isEmpty());
        QVERIFY(HiddenTiles(windows()).isEmpty());
        for (int k = 32; k < 64; ++k)
            QVERIFY(userSpares[k].isNull());
        SaveArtifact(m_window.get(), QStringLiteral("views_in_place_tiles_made_ahead"));
    }

    // Hiding the empty user modes takes their tiles away and keeps those of
    // the stored ones; showing them again makes tiles for the empty ones only.
    void emptyModesComeAndGoAroundTheStoredOnes()
    {
        connectedWindow();
        const QList<QPointer<QWidget>> all = RowWidgets(userModes());
        QCOMPARE(all.size(), 32);

        QMetaObject::invokeMethod(m_window.get(), "slot_UserHide");
        SettleEvents();
        QCOMPARE(RowWidgets(userModes()), (QList<QPointer<QWidget>>{all[0], all[2]}));
        for (int row = 0; row < 32; ++row)
            QVERIFY2(all[row].isNull() == (row != 0 && row != 2), qPrintable(QString::number(row)));

        QMetaObject::invokeMethod(m_window.get(), "slot_UserHide");
        SettleEvents();
        const QList<QPointer<QWidget>> again = RowWidgets(userModes());
        QCOMPARE(again.size(), 32);
        QVERIFY(again[0] == all[0] && again[2] == all[2]);
        for (int row = 0; row < 32; ++row) {
            auto *tile = Tile(userModes(), row);
            QVERIFY(tile);
            QCOMPARE(tile->textLabel()->text(), row == 0 ? Text("Morning") : Text("用户模式%1").arg(row + 1));
        }
        SaveArtifact(ui()->frame_usermodelist, QStringLiteral("views_in_place_user_modes"));
    }
};

QTEST_MAIN(ViewsInPlaceTest)
#include "viewsinplace_test.moc"
