// The processor's name file ("ALIS", alias.json) through the real main
// window and the emulated KYR-T32 it connects to at start:
// - a name written in another encoding (GBK) or as half a surrogate pair
//   does not stop the connect: it shows U+FFFD, the other names show as
//   they are, and renaming another item leaves that name's bytes on the
//   processor exactly as they were;
// - a name file that is not JSON at all does not stop the connect either:
//   the names show their defaults, the operator is told which file and why,
//   and a rename, or imported parameters written, ask before they replace
//   the file (取消 keeps it, 替换 replaces it);
// - so does any other file the program cannot take whole as its list: one
//   larger than it reads (a megabyte is not read at all), and another
//   document ("filename" not "alias.json");
// - a rename refused at that question leaves every view with the name the
//   processor holds, and the status line says in red which name was not
//   saved: windows, sources, crops and user modes, through every way of
//   renaming them.

#include "JxCore/Records/JxKYRCustName.h"
#include "ui/canvas/Frm_addpic.h"
#include "ui/connection/Dig_tip_addpara.h"
#include "ui/settings/Frm_inputcrop.h"
#include "ui/support/Artifacts.h"
#include "ui/support/CanvasMenu.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/texts/OperationTexts.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/QImageButton.h"
#include "ui/widgets/QImageTreeItem.h"

#include "emulator/ZFamily.h"

#include "ui_Dig_tip_addpara.h"
#include "ui_Frm_addpic.h"
#include "ui_Frm_inputcrop.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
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

// A good name file padded with blanks (JSON whitespace) to `size` bytes.
std::string Padded(std::size_t size)
{
    std::string file = NameFile("Cam");
    file.resize(size, ' ');
    return file;
}

// The names of a tile list (window or user-mode tiles), in order.
QStringList TileTexts(QListWidget *list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row) {
        auto *tile = qobject_cast<QImageUsermode *>(list->itemWidget(list->item(row)));
        out << (tile && tile->textLabel() ? tile->textLabel()->text() + "|" + tile->toolTip() : QString());
    }
    return out;
}

// The requests that open a device file for writing (0xC0, sub-request 1).
int FileWrites(const emu::Device &device)
{
    int n = 0;
    for (const emu::RequestRecord &r : device.requests())
        n += r.command == 0xC0 && !r.payload.empty() && r.payload[0] == 1;
    return n;
}

// The entry of a context menu the operator's right click opened.
QAction *MenuEntry(const char *text)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QString::fromUtf8(text)) {
            menu->close();
            return action;
        }
    return nullptr;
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

    // The window connected at start to a processor holding this name file
    // (in free window mode when freeWindows, where windows can be added).
    void connectWith(const std::string &nameFile, bool freeWindows = false)
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        emu::putFile(dev(), "ALIS", 5, std::vector<uint8_t>(nameFile.begin(), nameFile.end()));
        if (freeWindows)
            dev().writeRegisters(0x8DE, {0, 0});
        openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning(), kWindowOperationMs);
        QVERIFY(m_window->currentController() && m_window->currentController()->Connected);
    }

    QString status() const { return ui()->label_tishi->text(); }
    bool statusRed() const { return ui()->label_tishi->styleSheet().contains(kStatusFailureColour); }

    // Every name the operator sees: the source tree (sources and crops), the
    // window tiles, the canvas's windows, the attribute panel and the
    // user-mode tiles.
    QStringList shownNames() const
    {
        QStringList out;
        TreeTexts(ui()->treeView, QModelIndex(), out);
        out << TileTexts(ui()->listPicArea);
        for (const WinShow_Info &w : m_window->canvas()->getWindows())
            out << w.name;
        out << ui()->lineEdit_picname->text();
        out << TileTexts(ui()->listUserModle);
        return out;
    }

    // Window 0 renamed 主画面 on the canvas with 替换 answered to the one
    // question: the processor's name file becomes the program's list, which
    // holds the name. The file's bytes.
    std::string renameReplacingTheNameFile()
    {
        std::string stored;
        [&] {
            {
                RecordingChoice replace({0});
                RenameThroughCanvasMenu(*m_window, 0, T("主画面"));
                QCOMPARE(replace.asked.size(), 1);
            }
            QCOMPARE(status(), T("画面名称重命名成功! "));
            stored = Bytes(emu::getFile(dev(), "ALIS"));
            QVERIFY2(stored.rfind("{\"filename\":\"alias.json\"", 0) == 0, stored.c_str());
            QVERIFY(stored.find(R"({"id":"0","valid":"on","name":"\u4E3B\u753B\u9762"})") != std::string::npos);
            QVERIFY(!m_window->currentController()->NameFileUnreadable);
        }();
        return stored;
    }

    // 重命名 in the context menu just opened, the name typed into its
    // dialog and confirmed, everything that starts run to its end.
    void renameFromMenu(const QString &name)
    {
        QAction *rename = MenuEntry("重命名");
        QVERIFY(rename);
        rename->trigger();
        NameInRenameDialog(name);
    }

    // The source tree's context menu of a row, as a right click opens it.
    void openTreeMenu(const QModelIndex &index)
    {
        ui()->treeView->scrollTo(index);
        emit ui()->treeView->customContextMenuRequested(ui()->treeView->visualRect(index).center());
    }

    // The user-mode list's context menu of a tile, as a right click opens it.
    void openTileMenu(int row)
    {
        QListWidget *list = ui()->listUserModle;
        QVERIFY(row < list->count());
        mouse::rightClick(list->viewport(), list->visualItemRect(list->item(row)).center());
    }

    // The window dialog (编辑画面 on window w, or 新增画面) with a new name
    // confirmed, to its close.
    void nameInWindowDialog(bool add, int w, const QString &name)
    {
        if (add) {
            m_window->addWindowButton()->click();
        } else {
            emit m_window->canvas()->SelectArea(w);
            QAction *edit = CanvasAction(*m_window, "编辑");
            QVERIFY(edit);
            edit->trigger();
        }
        QVERIFY(FinishWorkers());
        auto *dialog = OpenTopLevel<Frm_addpic>();
        QVERIFY(dialog);
        dialog->form()->edt_name->setText(name);
        QTest::mouseClick(dialog->form()->pushButton_cpmfire, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(!OpenTopLevel<Frm_addpic>());
    }

    // 修改截取 on a crop row with a new name confirmed, to its close.
    void nameInCropDialog(const QModelIndex &row, const QString &name)
    {
        openTreeMenu(row);
        QAction *edit = MenuEntry("修改截取");
        QVERIFY(edit);
        edit->trigger();
        QVERIFY(FinishWorkers());
        auto *dialog = OpenTopLevel<Frm_inputcrop>();
        QVERIFY(dialog);
        dialog->form()->lineEdi_name->setText(name);
        dialog->form()->pushButto_comfire->click();
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(!OpenTopLevel<Frm_inputcrop>());
    }
    // What the views of window show of the processor read: the LED button,
    // the window list's count line, its tiles, the canvas's open windows,
    // the source tree's rows and the user-mode tiles.
    static QStringList ReadViews(const MainWindow *window)
    {
        if (!window)
            return {QStringLiteral("no main window")};
        const Ui::MainWindow *form = window->form();
        int onCanvas = 0;
        if (const CustomWidget *canvas = window->canvas())
            for (const WinShow_Info &w : canvas->getWindows())
                onCanvas += w.texts.active;
        return {window->ledButton()->textLabel()->text(),
                form->lbl_picarea_count->text(),
                QString::number(form->listPicArea->count()),
                QString::number(onCanvas),
                QString::number(form->treeView->model() ? form->treeView->model()->rowCount() : 0),
                QString::number(form->listUserModle->count())};
    }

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
        QCOMPARE(m_boxes->texts(), QStringList{NameFileNotice(NameFileReport())});
        QVERIFY2(m_boxes->texts().front().contains(T("alias.json（文件内容不是JSON格式的自定义名称列表）")),
                 qPrintable(m_boxes->texts().front()));
        QCOMPARE(status(), NameFileStatus(NameFileReport()));
        SaveArtifact(m_window.get(), QStringLiteral("namefile_not_json"));

        {
            RecordingChoice keep({1});
            RenameThroughCanvasMenu(*m_window, 0, T("主画面"));
            QCOMPARE(keep.asked.size(), 1);
            QCOMPARE(keep.asked.front().text, ReplaceNameFileQuestion(NameFileReport()));
            QCOMPARE(keep.offered.front(), (QStringList{T("替换"), T("取消")}));
            QCOMPARE(keep.cancels.front(), 1);
        }
        QCOMPARE(Bytes(emu::getFile(dev(), "ALIS")), garbage);
        QCOMPARE(status(), T("画面名称重命名失败! ") + NameNotSavedText(T("主画面")));
        QCOMPARE(QString::fromStdWString(windowName(0)), QString());

        const std::string stored = renameReplacingTheNameFile();
        if (QTest::currentTestFailed())
            return;
        SaveArtifact(m_window.get(), QStringLiteral("namefile_replaced"));

        // The file is the program's now: the next rename asks nothing.
        RecordingChoice none;
        RenameThroughCanvasMenu(*m_window, 0, T("大厅"));
        QVERIFY(none.asked.isEmpty());
        QCOMPARE(status(), T("画面名称重命名成功! "));
    }

    // The box that names the file at the connect stands over views that
    // show what the connect read: the processor's screen size, its windows
    // (the list, its count and the canvas), its sources and its user-mode
    // tiles are there when the box shows, as they are once it has gone -
    // never the empty views of a processor not yet read.
    void nameFileBoxStandsOverTheReadViews()
    {
        QStringList behindTheBox;
        // The box's parent is the main window (still being shown: the
        // connect at the start runs as it shows).
        m_boxes->whenShown = [&behindTheBox](const ShownBox &box) {
            behindTheBox = ReadViews(qobject_cast<const MainWindow *>(box.parent));
            SaveArtifact(box.parent, QStringLiteral("namefile_behind_the_box"));
        };
        connectWith("PING\xFF not a name list");
        m_boxes->whenShown = nullptr;
        QCOMPARE(m_boxes->texts().size(), 1);
        const JxKYRController *c = m_window->currentController();
        QVERIFY(c->NameFileUnreadable);
        const JxKYRModeParas &mode = *c->CurrentMode;
        int open = 0;
        for (const auto &w : mode.m_vecWindow)
            open += w->Window_Status == 1;
        QVERIFY(open > 0 && !mode.m_vecSource.empty() && !c->UserModes.empty());
        const QStringList read = {
            T("LED屏: %1*%2").arg(mode.LED_W).arg(mode.LED_H),
            ui()->lbl_picarea_count->text(),
            QString::number(open),
            QString::number(open),
            QString::number(mode.m_vecSource.size()),
            QString::number(c->UserModes.size()),
        };
        QVERIFY2(ui()->lbl_picarea_count->text().contains(QString::number(open)),
                 qPrintable(ui()->lbl_picarea_count->text()));
        QCOMPARE(ReadViews(m_window.get()), read);
        QCOMPARE(behindTheBox, read);
    }

    // A file the program cannot take whole as its list is named, with why,
    // and asked about like one that is not JSON: larger than the program
    // reads (never read at all), or another document in its place. 取消
    // keeps it byte for byte and sends nothing to it; 替换 puts the
    // program's list there. A file of exactly 64 KiB still reads.
    void nameFileNotTakenWhole_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");   // in the box, after "alias.json（"; empty: read as the list
        QTest::newRow("65,536 bytes: read") << QByteArray::fromStdString(Padded(65536)) << QString();
        QTest::newRow("65,537 bytes") << QByteArray::fromStdString(Padded(65537))
                                      << T("文件大小为65537字节，超过本程序可读取的65536字节");
        QTest::newRow("1 MiB") << QByteArray::fromStdString(Padded(1048576))
                               << T("文件大小为1048576字节，超过本程序可读取的65536字节");
        std::string other = NameFile("Cam");
        other.replace(other.find("alias.json"), 10, "other.json");
        QTest::newRow("another filename") << QByteArray::fromStdString(other) << T(kNameFileOtherDocument);
    }
    void nameFileNotTakenWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        const std::string stored = file.toStdString();
        connectWith(stored);
        const JxKYRController *c = m_window->currentController();
        if (why.isEmpty()) {
            QVERIFY(!c->NameFileUnreadable);
            QCOMPARE(QString::fromStdWString(c->CurrentMode->m_vecSource[1]->Source_CustName), T("Cam"));
            QVERIFY2(m_boxes->texts().isEmpty(), qPrintable(m_boxes->texts().join('|')));
            return;
        }
        QVERIFY(c->NameFileUnreadable);
        QCOMPARE(QString::fromStdWString(c->CurrentMode->m_vecSource[1]->Source_CustName), QString());
        QCOMPARE(QString::fromStdWString(windowName(1)), QString());
        QCOMPARE(m_boxes->texts(), QStringList{NameFileNotice(c->NameFileWhy)});
        QVERIFY2(m_boxes->texts().front().contains(T("alias.json（") + why + T("）")),
                 qPrintable(m_boxes->texts().front()));
        QCOMPARE(status(), NameFileStatus(c->NameFileWhy));
        QVERIFY(statusRed());
        SaveArtifact(m_window.get(), QStringLiteral("namefile_not_taken_") +
                                         QString(QTest::currentDataTag()).replace(' ', '_').remove(','));

        dev().clearLog();
        {
            RecordingChoice keep({1});
            RenameThroughCanvasMenu(*m_window, 0, T("主画面"));
            QCOMPARE(keep.asked.size(), 1);
            QCOMPARE(keep.asked.front().text, ReplaceNameFileQuestion(c->NameFileWhy));
            QVERIFY(keep.asked.front().text.contains(why));
        }
        QVERIFY(Bytes(emu::getFile(dev(), "ALIS")) == stored);
        QCOMPARE(FileWrites(dev()), 0);
        QCOMPARE(status(), T("画面名称重命名失败! ") + NameNotSavedText(T("主画面")));

        renameReplacingTheNameFile();
    }

    // A rename refused at that question (取消): every view shows the name
    // the processor holds, also once rebuilt from the records, nothing goes
    // to the name file, and the status line says in red which name was not
    // saved. Through the menus of the canvas, the source tree and the
    // user-mode tiles - over a file found at the connect, and over one the
    // rename itself finds (spoilt since the connect) - and through the
    // window and crop dialogs.
    void refusedRenameShowsTheProcessorsName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("spoiltLater");
        QTest::addColumn<QString>("done");   // what the operation itself says first
        for (const bool later : {false, true}) {
            const char *when = later ? ", the rename finds the file" : "";
            QTest::newRow(qPrintable(QStringLiteral("window, canvas menu") + when))
                << "window" << later << T("画面名称重命名失败! ");
            QTest::newRow(qPrintable(QStringLiteral("source, tree menu") + when))
                << "source" << later << T("信号源名称重命名失败! ");
            QTest::newRow(qPrintable(QStringLiteral("crop, tree menu") + when))
                << "crop" << later << T("截取信号源名称重命名失败! ");
            QTest::newRow(qPrintable(QStringLiteral("user mode, tile menu") + when))
                << "usermode" << later << T("用户模式1名称重命名失败! ");
        }
        QTest::newRow("window, edit dialog") << "edit" << false << T("编辑视频处理器当前选中画面参数成功! ");
        QTest::newRow("window, add dialog") << "add" << false << T("新增视频处理器画面成功! ");
        QTest::newRow("crop, crop dialog") << "cropdialog" << false << T("视频处理器设置截取参数成功! ");
        // The dialogs send the name with their edit: the rename is what
        // finds the file, after the rectangle went, and no question comes.
        const QString windowNameFailed = T("编辑视频处理器画面参数成功,编辑视频处理器画面名称失败! ");
        QTest::newRow("window, edit dialog, the rename finds the file") << "edit" << true << windowNameFailed;
        QTest::newRow("window, add dialog, the rename finds the file") << "add" << true << windowNameFailed;
        QTest::newRow("crop, crop dialog, the rename finds the file")
            << "cropdialog" << true << T("视频处理器设置截取参数成功,但是截取信号源名称修改失败!! ");
    }
    void refusedRenameShowsTheProcessorsName()
    {
        QFETCH(QString, path);
        QFETCH(bool, spoiltLater);
        QFETCH(QString, done);
        const std::string garbage = "PING\xFF not a name list";
        connectWith(spoiltLater ? NameFile("Cam") : garbage, path == "add");
        if (spoiltLater)
            emu::putFile(dev(), "ALIS", 5, std::vector<uint8_t>(garbage.begin(), garbage.end()));
        const QModelIndex source = ui()->treeView->model()->index(0, 0);
        const QModelIndex crop = ui()->treeView->model()->index(0, 0, source);
        emit m_window->canvas()->SelectArea(1);
        const QStringList before = shownNames();
        const QString typed = T("新名称");
        QVERIFY(!before.join('|').contains(typed));
        dev().clearLog();

        RecordingChoice keep({1});
        if (path == "window") {
            RenameThroughCanvasMenu(*m_window, 1, typed);
        } else if (path == "source") {
            openTreeMenu(source);
            renameFromMenu(typed);
        } else if (path == "crop") {
            openTreeMenu(crop);
            renameFromMenu(typed);
        } else if (path == "usermode") {
            openTileMenu(0);
            renameFromMenu(typed);
        } else if (path == "edit") {
            nameInWindowDialog(false, 1, typed);
        } else if (path == "add") {
            nameInWindowDialog(true, 0, typed);
        } else {
            nameInCropDialog(crop, typed);
        }
        const bool dialog = path == "edit" || path == "add" || path == "cropdialog";
        QCOMPARE(keep.asked.size(), spoiltLater && dialog ? 0 : 1);
        QCOMPARE(status(), done + NameNotSavedText(typed));
        QVERIFY(statusRed());
        QVERIFY(Bytes(emu::getFile(dev(), "ALIS")) == garbage);
        QCOMPARE(FileWrites(dev()), 0);
        SaveArtifact(m_window.get(), QStringLiteral("namefile_refused_") + path + (spoiltLater ? "_later" : ""));

        // What the views show, as they are and rebuilt from the records.
        // (An added window shows under its default name beside the others.)
        QStringList after = shownNames();
        const auto unchanged = [&](const QStringList &now) {
            return !now.join('|').contains(typed) && (path == "add" || now == before);
        };
        QVERIFY2(unchanged(after), qPrintable(after.join('|')));
        m_window->showController(m_window->currentController());
        emit m_window->canvas()->SelectArea(1);
        after = shownNames();
        QVERIFY2(unchanged(after), qPrintable(after.join('|')));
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
        QCOMPARE(choice.asked.front().text, ReplaceNameFileQuestion(NameFileReport()));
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
