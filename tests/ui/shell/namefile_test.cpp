// The processor's name file ("ALIS", alias.json) through the real main
// window and the emulated KYR-T32 it connects to at start:
// - a name written in another encoding (GBK) or as half a surrogate pair
//   does not stop the connect: it shows U+FFFD, the other names show as
//   they are, and renaming another item leaves that name's bytes on the
//   processor exactly as they were;
// - a name file that is not JSON at all does not stop the connect either:
//   the names show their defaults, the operator is told which file and why,
//   and a rename, or imported parameters written, ask before they replace
//   the file (取消 keeps it, 替换 replaces it).

#include "JxCore/Records/JxKYRCustName.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/shell/OperationTexts.h"
#include "ui/shell/QImageTreeItem.h"
#include "ui/support/Artifacts.h"
#include "ui/support/CanvasMenu.h"
#include "ui/support/StartedWindowTest.h"

#include "emulator/ZFamily.h"

#include "ui_Dig_tip_addpara.h"

#include <QPointer>
#include <QTreeView>

using namespace uitest;

namespace {

QString T(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The fixture's names, with source 1 named by the bytes given (the string
// between its quotes).
std::string NameFile(const std::string &sourceOne)
{
    return "{\"filename\":\"alias.json\",\"namelist\":{"
           "\"source\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"PC\"},"
           "{\"id\":\"1\",\"valid\":\"on\",\"name\":\"" + sourceOne + "\"}],"
           "\"usermode\":[{\"id\":\"0\",\"valid\":\"on\",\"name\":\"Morning\"}],"
           "\"win\":[{\"id\":\"1\",\"valid\":\"on\",\"name\":\"\\u4F1A\\u8BAE\\u5BA4\"}]}}\n";
}

std::string Bytes(const std::optional<emu::DeviceFile> &file)
{
    return file ? std::string(file->bytes.begin(), file->bytes.end()) : std::string();
}

// The names of the source tree's rows (sources and their crops), depth first.
void TreeTexts(QTreeView *tree, const QModelIndex &parent, QStringList &out)
{
    const QAbstractItemModel *model = tree->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        auto *item = qobject_cast<QImageTreeItem *>(tree->indexWidget(index));
        out << (item ? item->nameLabel()->text().trimmed() : QString());
        TreeTexts(tree, index, out);
    }
}

} // namespace

class NameFileTest : public StartedWindowTest
{
    Q_OBJECT

    // The window connected at start to a processor holding this name file.
    void connectWith(const std::string &nameFile)
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        emu::putFile(dev(), "ALIS", 5, std::vector<uint8_t>(nameFile.begin(), nameFile.end()));
        openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning(), kWindowOperationMs);
        QVERIFY(m_window->currentController() && m_window->currentController()->Connected);
    }

    QString status() const { return ui()->label_tishi->text(); }
    std::wstring windowName(std::size_t w) const
    {
        return m_window->currentController()->CurrentMode->m_vecWindow[w]->Window_CustName;
    }

private slots:
    void initTestCase() { enterTestNetwork(); }
    void init() { openAppFolder(); }
    void cleanup() { closeEverything(); }

    void undecodableNameKeepsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("shown");
        const QString bad(QChar(0xFFFD));
        QTest::newRow("GBK for 电脑") << QByteArray("\xB5\xE7\xC4\xD4") << bad + bad + bad + bad;
        QTest::newRow("lone surrogate") << QByteArray("\\uD800") << bad;
    }
    void undecodableNameKeepsItsBytes()
    {
        QFETCH(QByteArray, token);
        QFETCH(QString, shown);
        const std::string nameFile = NameFile(token.toStdString());
        connectWith(nameFile);
        const JxKYRController *c = m_window->currentController();
        QCOMPARE(QString::fromStdWString(c->CurrentMode->m_vecSource[0]->Source_CustName), T("PC"));
        QCOMPARE(QString::fromStdWString(c->CurrentMode->m_vecSource[1]->Source_CustName), shown);
        QCOMPARE(QString::fromStdWString(windowName(1)), T("会议室"));
        QCOMPARE(QString::fromStdWString(c->UserModes[0]->UserMode_CustName), T("Morning"));
        QVERIFY(!c->NameFileUnreadable);
        QStringList tree;
        TreeTexts(ui()->treeView, QModelIndex(), tree);
        QVERIFY2(tree.contains(T("PC")) && tree.contains(shown), qPrintable(tree.join('|')));
        QVERIFY2(m_boxes->texts().isEmpty(), qPrintable(m_boxes->texts().join('|')));
        SaveArtifact(m_window.get(), QStringLiteral("namefile_undecodable_") +
                                         QString(QTest::currentDataTag()).replace(' ', '_'));

        // Another item renamed: the whole list goes to the processor, the
        // undecodable name in it as the processor held it.
        RenameThroughCanvasMenu(*m_window, 0, T("主画面"));
        QCOMPARE(status(), T("画面名称重命名成功! "));
        const std::string stored = Bytes(emu::getFile(dev(), "ALIS"));
        const std::string entry = "{\"id\":\"1\",\"valid\":\"on\",\"name\":\"" + token.toStdString() + "\"}";
        QVERIFY2(stored.find(entry) != std::string::npos, stored.c_str());
        QVERIFY2(stored.find(R"({"id":"0","valid":"on","name":"\u4E3B\u753B\u9762"})") != std::string::npos,
                 stored.c_str());
        CustNameList back;
        QVERIFY(JsonUtf8ToCustNames(stored, back));
        bool found = false;
        for (const CustNameEntry &e : back)
            if (e.key == 0x0001) {
                found = true;
                QCOMPARE(QByteArray::fromStdString(e.token), token);
            }
        QVERIFY(found);
        QCOMPARE(QString::fromStdWString(c->CurrentMode->m_vecSource[1]->Source_CustName), shown);
    }

    // Not JSON at all: the connect stands with every name at its default
    // and says which file and why; a rename asks before it replaces the
    // file - kept, nothing is sent and the name stays as it was; replaced,
    // the processor holds the program's list.
    void nameFileThatIsNotJson()
    {
        const std::string garbage = "PING\xFF not a name list";
        connectWith(garbage);
        const JxKYRController *c = m_window->currentController();
        QVERIFY(c->NameFileUnreadable);
        QCOMPARE(QString::fromStdWString(c->CurrentMode->m_vecSource[0]->Source_CustName), QString());
        QCOMPARE(QString::fromStdWString(windowName(1)), QString());
        QCOMPARE(m_boxes->texts(), QStringList{NameFileNotice()});
        QVERIFY2(m_boxes->texts().front().contains(T("alias.json（文件内容不是JSON格式的自定义名称列表）")),
                 qPrintable(m_boxes->texts().front()));
        QCOMPARE(status(), NameFileStatus());
        SaveArtifact(m_window.get(), QStringLiteral("namefile_not_json"));

        {
            RecordingChoice keep({1});
            RenameThroughCanvasMenu(*m_window, 0, T("主画面"));
            QCOMPARE(keep.asked.size(), 1);
            QCOMPARE(keep.asked.front().text, ReplaceNameFileQuestion());
            QCOMPARE(keep.offered.front(), (QStringList{T("替换"), T("取消")}));
            QCOMPARE(keep.cancels.front(), 1);
        }
        QCOMPARE(Bytes(emu::getFile(dev(), "ALIS")), garbage);
        QCOMPARE(status(), T(kNameFileKept));
        QCOMPARE(QString::fromStdWString(windowName(0)), QString());

        {
            RecordingChoice replace({0});
            RenameThroughCanvasMenu(*m_window, 0, T("主画面"));
            QCOMPARE(replace.asked.size(), 1);
        }
        QCOMPARE(status(), T("画面名称重命名成功! "));
        const std::string stored = Bytes(emu::getFile(dev(), "ALIS"));
        QVERIFY2(stored.rfind("{\"filename\":\"alias.json\"", 0) == 0, stored.c_str());
        QVERIFY(stored.find(R"({"id":"0","valid":"on","name":"\u4E3B\u753B\u9762"})") != std::string::npos);
        QVERIFY(!c->NameFileUnreadable);
        SaveArtifact(m_window.get(), QStringLiteral("namefile_replaced"));

        // The file is the program's now: the next rename asks nothing.
        RecordingChoice none;
        RenameThroughCanvasMenu(*m_window, 0, T("大厅"));
        QVERIFY(none.asked.isEmpty());
        QCOMPARE(status(), T("画面名称重命名成功! "));
    }

    // Imported parameters written with 确定 over a name file that is not
    // JSON: the question comes before the write; kept, everything but the
    // names is written and the line says so; replaced, the names too.
    void importedNamesAskFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("取消: the file is kept") << 1;
        QTest::newRow("替换: the file is replaced") << 0;
    }
    void importedNamesAskFirst()
    {
        QFETCH(int, answer);
        const std::string garbage = "PING\xFF not a name list";
        connectWith(garbage);
        JxKYRController *c = m_window->currentController();
        const uint16_t brightness = c->CurrentMode->Birghtness;
        c->CurrentMode->Birghtness = 33;
        c->CurrentMode->m_vecWindow[1]->Window_CustName = L"大厅";
        const QString path = m_app->file(QStringLiteral("imported.jxvpct"));
        QCOMPARE(c->Save(QStringToWString(path)), RC_OK);
        c->CurrentMode->Birghtness = brightness;
        c->CurrentMode->m_vecWindow[1]->Window_CustName.clear();

        RecordingFilePicker picker(path);
        m_window->slot_configM_input();
        QPointer<Dig_tip_addpara> prompt = OpenTopLevel<Dig_tip_addpara>();
        QVERIFY(prompt);
        RecordingChoice choice({answer});
        QTest::mouseClick(prompt->form()->pushButton_confire, Qt::LeftButton);
        QTRY_VERIFY(prompt.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning() && m_window->isEnabled(), kWindowOperationMs);
        QCOMPARE(choice.asked.size(), 1);
        QCOMPARE(choice.asked.front().text, ReplaceNameFileQuestion());
        // Brightness is the word at 0x880.
        QCOMPARE(int(dev().readRegisters(0x880, 1).at(0)), 33);
        const std::string stored = Bytes(emu::getFile(dev(), "ALIS"));
        if (answer == 1) {
            QCOMPARE(status(), T("设置视频处理器参数成功!") + T(kNameFileKept));
            QCOMPARE(stored, garbage);
        } else {
            QCOMPARE(status(), T("设置视频处理器参数成功!"));
            QVERIFY2(stored.find(R"({"id":"1","valid":"on","name":"\u5927\u5385"})") != std::string::npos,
                     stored.c_str());
        }
    }
};

QTEST_MAIN(NameFileTest)
#include "namefile_test.moc"
