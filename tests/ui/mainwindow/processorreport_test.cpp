// What a processor reported, through the start and close of the real main
// window: a KYR-T32 that reports 64 user modes and 64 crops (its model file
// gives 32 of each) is connected at start and the window closed; the next
// start, without a processor, and its close keep all 64 of each, byte for
// byte - also from a file without the report or with one that does not
// read. A processor never identified keeps its id, name and settings. Names the processor sends with control characters in them show
// U+FFFD in their place, in the window and in the records, and the
// controller file the close writes is XML 1.0 a strict reader takes.

#include "JxCore/JxKYRProject.h"
#include "ui/support/Artifacts.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/QImageTreeItem.h"

#include "emulator/ZFamily.h"

#include <QAbstractItemModel>
#include <QListWidget>
#include <QTreeView>
#include <QXmlStreamReader>

using namespace uitest;

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts of a list of tiles, in order.
QStringList TileTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        auto *tile = qobject_cast<QImageButton *>(list->itemWidget(list->item(i)));
        texts << (tile ? tile->textLabel()->text() : list->item(i)->text());
    }
    return texts;
}

// The names of the source tree's rows (sources and their crops), depth
// first, as their row widgets show them.
void TreeTexts(QTreeView *tree, const QModelIndex &parent, QStringList &out)
{
    const QAbstractItemModel *model = tree->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        auto *item = qobject_cast<QImageTreeItem *>(tree->indexWidget(index));
        out << (item ? item->nameLabel()->text() : QString());
        TreeTexts(tree, index, out);
    }
}

// How many elements of the name the file holds, and whether a strict XML
// 1.0 reader takes it whole (why not, else).
int CountElements(const QByteArray &xml, const QString &name, QString *error)
{
    QXmlStreamReader reader(xml);
    int count = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            ++count;
    }
    if (error)
        *error = reader.hasError() ? reader.errorString() : QString();
    return reader.hasError() ? -1 : count;
}

} // namespace

class ProcessorReportTest : public StartedWindowTest
{
    Q_OBJECT

    // The controller file of the project's one processor.
    QString controllerFile() const
    {
        const QStringList files = QDir(m_app->file(QStringLiteral("project/kyrcontroller")))
                                      .entryList({QStringLiteral("*.jxvpct")}, QDir::Files);
        return files.size() == 1 ? m_app->file(QStringLiteral("project/kyrcontroller/") + files.front()) : QString();
    }

    // The emulated KYR-T32, reporting 64 user modes and 64 crops (its model
    // file gives 32 of each).
    void startProcessorReporting64()
    {
        startProcessor();
        std::vector<uint8_t> caps(42, 0);
        caps[2 * 1] = 64;    // user modes
        caps[2 * 15] = 64;   // crops
        emu::setCapabilityBlock(dev(), caps);
    }

    void closeWindow()
    {
        QVERIFY(m_window->close());
        m_window.reset();
    }

private slots:
    void initTestCase() { enterTestNetwork(); }
    void init() { openAppFolder(); }
    void cleanup() { closeEverything(); }

    void reportedLimitsSurviveStartAndClose()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessorReporting64();
        emu::storeUserMode(dev(), 63, {0x01, 0x02});
        openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning(), kWindowOperationMs);
        const JxKYRController *c = m_window->currentController();
        QVERIFY(c && c->Connected);
        QCOMPARE(int(c->UserModes.size()), 64);
        QCOMPARE(int(c->CurrentMode->m_vecCrop.size()), 64);
        closeWindow();
        const QString file = controllerFile();
        QVERIFY(!file.isEmpty());
        const QByteArray saved = ReadFile(file);
        QCOMPARE(CountElements(saved, QStringLiteral("UserMode"), nullptr), 64);
        QCOMPARE(CountElements(saved, QStringLiteral("Crop"), nullptr), 64);

        // The next start, with no processor on the link, and its close.
        m_emu.reset();
        openWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        c = m_window->currentController();
        QVERIFY(c && !c->Connected);
        QCOMPARE(int(c->UserModes.size()), 64);
        QCOMPARE(int(c->CurrentMode->m_vecCrop.size()), 64);
        QVERIFY(c->UserModes[63]->UserMode_Status);
        SaveArtifact(m_window.get(), QStringLiteral("mainwindow_restart_after_64"));
        closeWindow();
        const QByteArray again = ReadFile(file);
        QCOMPARE(CountElements(again, QStringLiteral("UserMode"), nullptr), 64);
        QCOMPARE(CountElements(again, QStringLiteral("Crop"), nullptr), 64);
        QVERIFY(again == saved);
    }

    // The 64/64 file of a processor, rewritten as an older version wrote it
    // (no report) or with a report that does not read: the start without a
    // processor still shows 64 user modes and 64 crops (the model file
    // gives 32 of each), a report that does not read is named in the start
    // box with why, and the close keeps all 64 of each.
    void fileWithoutAReadableReportKeepsItsCounts_data()
    {
        QTest::addColumn<QByteArray>("report");   // the DeviceReport line put in; empty: none
        QTest::newRow("no report") << QByteArray();
        QTest::newRow("22 limit words") << QByteArray("<DeviceReport Variant=\"0\" Limits=\"" +
                                                      QByteArray("0 ").repeated(21) + "0\"/>");
        QTest::newRow("a limit of 65536") << QByteArray("<DeviceReport Variant=\"0\" Limits=\"65536" +
                                                        QByteArray(" 0").repeated(20) + "\"/>");
    }
    void fileWithoutAReadableReportKeepsItsCounts()
    {
        QFETCH(QByteArray, report);
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessorReporting64();
        openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning(), kWindowOperationMs);
        QVERIFY(m_window->currentController() && m_window->currentController()->Connected);
        closeWindow();
        m_emu.reset();
        const QString file = controllerFile();
        QByteArray bytes = ReadFile(file);
        const int at = bytes.indexOf("\t<DeviceReport ");
        QVERIFY(at > 0);
        bytes.replace(at, bytes.indexOf('\n', at) + 1 - at, report.isEmpty() ? QByteArray() : "\t" + report + "\n");
        QVERIFY(testsupport::writeFile(file, bytes));
        m_boxes->shown.clear();

        openWindow(false);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const JxKYRController *c = m_window->currentController();
        QCOMPARE(int(c->UserModes.size()), 64);
        QCOMPARE(int(c->CurrentMode->m_vecCrop.size()), 64);
        if (report.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(m_boxes->texts(), QStringList());
        } else {
            QTRY_COMPARE(m_boxes->shown.size(), 1);
            const QString text = m_boxes->shown.front().text;
            QVERIFY2(text.contains(file + QStringLiteral("（视频处理器上报的参数无法读取）")), qPrintable(text));
            QVERIFY(ui()->label_tishi->text().contains(QFileInfo(file).fileName()));
            SaveArtifact(m_window.get(), QStringLiteral("mainwindow_unreadable_report"));
        }
        closeWindow();
        const QByteArray saved = ReadFile(file);
        QCOMPARE(CountElements(saved, QStringLiteral("UserMode"), nullptr), 64);
        QCOMPARE(CountElements(saved, QStringLiteral("Crop"), nullptr), 64);
        if (!report.isEmpty())
            QCOMPARE(saved, bytes);   // named, and kept as it is
        // And once more: what this close wrote, the next one writes.
        openWindow(false);
        QCOMPARE(int(m_window->currentController()->CurrentMode->m_vecCrop.size()), 64);
        closeWindow();
        QCOMPARE(ReadFile(file), saved);
    }

    // A processor no connect has identified yet is the operator's: its id,
    // name and connection settings (TCP to 10.77.0.9) stay what the first
    // start's close saved, across two more starts and closes, and the
    // second close writes what the first one did.
    void neverIdentifiedKeepsItsSettings()
    {
        openWindow(false);   // the first start: no project file, nothing answers
        JxKYRController *c = m_window->currentController();
        QVERIFY(c && !c->Connected);
        QCOMPARE(c->GetProtocol(), KYR_PROTOCOL_BASE);
        const std::wstring id = c->id;
        QCOMPARE(QString::fromStdWString(c->custname), QStringLiteral("unknow"));
        c->CommMode = KYR_COMM_NETWORK;
        c->NetMode = KYR_NET_TCP;
        c->net->ip = L"10.77.0.9";
        closeWindow();
        const QString file = controllerFile();
        QVERIFY(ReadFile(file).contains("<Protocol>-1</Protocol>"));

        QByteArray closed;
        for (int start = 0; start < 2; ++start) {
            openWindow(false);
            c = m_window->currentController();
            QCOMPARE(c->id, id);
            QCOMPARE(QString::fromStdWString(g_pProject->GetItems().front()->custname), QStringLiteral("unknow"));
            QCOMPARE(int(g_pProject->GetItemCount()), 1);
            QCOMPARE(int(c->CommMode), int(KYR_COMM_NETWORK));
            QCOMPARE(int(c->NetMode), int(KYR_NET_TCP));
            QCOMPARE(QString::fromStdWString(c->net->ip), QStringLiteral("10.77.0.9"));
            closeWindow();
            QCOMPARE(controllerFile(), file);
            if (start == 1)
                QCOMPARE(ReadFile(file), closed);
            closed = ReadFile(file);
        }
    }

    void controlCharactersShowAsReplacement()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        const std::string names = "{\"filename\":\"alias.json\",\"namelist\":{"
                                  "\"source\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"Cam\\u0001\"}],"
                                  "\"usermode\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"Show\\u0007\"}],"
                                  "\"win\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"Main\\u001b\"}]}}\n";
        emu::putFile(dev(), "ALIS", 5, std::vector<uint8_t>(names.begin(), names.end()));
        openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning(), kWindowOperationMs);
        const JxKYRController *c = m_window->currentController();
        QVERIFY(c && c->Connected);
        const QString cam = QStringLiteral("Cam") + QChar(0xFFFD);
        const QString show = QStringLiteral("Show") + QChar(0xFFFD);
        const QString main = QStringLiteral("Main") + QChar(0xFFFD);

        // The records.
        QCOMPARE(QString::fromStdWString(c->CurrentMode->m_vecSource[0]->Source_CustName), cam);
        QCOMPARE(QString::fromStdWString(c->UserModes[0]->UserMode_CustName), show);
        QCOMPARE(QString::fromStdWString(c->CurrentMode->m_vecWindow[0]->Window_CustName), main);
        // What the window shows: the window list, the source tree, the
        // user-mode tiles (the fixture's slot 0 is stored).
        QVERIFY2(TileTexts(ui()->listPicArea).contains(main), qPrintable(TileTexts(ui()->listPicArea).join('|')));
        QStringList tree;
        TreeTexts(ui()->treeView, QModelIndex(), tree);
        QVERIFY2(tree.filter(cam).size() > 0, qPrintable(tree.join('|')));
        QVERIFY2(TileTexts(ui()->listUserModle).contains(show), qPrintable(TileTexts(ui()->listUserModle).join('|')));
        SaveArtifact(m_window.get(), QStringLiteral("mainwindow_names_with_controls"));

        // The close writes XML 1.0, holding the names as shown.
        closeWindow();
        const QByteArray saved = ReadFile(controllerFile());
        QString error;
        QVERIFY2(CountElements(saved, QStringLiteral("Window"), &error) == 16, qPrintable(error));
        for (const QString &name : {cam, show, main})
            QVERIFY2(saved.contains(name.toUtf8()), qPrintable(name));
        for (char control : {'\x01', '\x07', '\x1B'})
            QVERIFY(!saved.contains(control));
    }
};

QTEST_MAIN(ProcessorReportTest)
#include "processorreport_test.moc"
