// The main window's source tree: rows, signal texts and icons, the menus by
// input type, binding a window to a source or a crop by double click and by
// drop, and the crops added, edited, renamed and deleted through the menus
// and the crop dialog - through the real window offscreen with an emulated
// processor behind it.

#include "ui/canvas/CustomWidget.h"
#include "ui/canvas/SourceDragMime.h"
#include "ui/common/ResourcePaths.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/settings/Frm_edidpara.h"
#include "ui/settings/Frm_fastchange.h"
#include "ui/settings/Frm_inputcrop.h"
#include "ui/settings/Frm_vgacorrect.h"
#include "ui/settings/RenameDialog.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/WindowTests.h"
#include "ui/texts/OperationTexts.h"
#include "ui/widgets/QImageTreeItem.h"

#include "ui_Frm_edidpara.h"
#include "ui_Frm_inputcrop.h"
#include "ui_RenameDialog.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using uitest::T;

constexpr uint16_t kThreeWindows = 32003;   // UIW-3: sources HDMI1.4, HDMI2.0, DP1.2
constexpr uint16_t kSixWindows = 32006;     // UIW-6: sources HDMI1.4, HDMI2.0, DP1.2, VGA, CV

QStringList Texts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << action->text();
    return texts;
}

} // namespace

class MainWindowSourcesTest : public QObject
{
    Q_OBJECT

    uitest::MainWindowBench m_bench;
    uitest::EmulatedProcessor &m_processor = m_bench.processor;
    std::unique_ptr<JxZController> &m_controller = m_bench.controller;
    std::unique_ptr<MainWindow> &m_window = m_bench.window;
    Ui::MainWindow *ui = nullptr;

    emu::Device &dev() { return m_processor.dev(); }
    JxKYRModeParas &mode() { return *m_controller->CurrentMode; }

    void open(const std::string &fixture, uint16_t type,
              const std::vector<std::pair<uint32_t, const char *>> &registers = {})
    {
        QVERIFY(m_bench.open(fixture, type, registers));
        ui = m_window->form();
    }

    // Row of the tree: a source, or crop row `crop` under it.
    QModelIndex row(int source, int crop = -1)
    {
        const QModelIndex parent = ui->treeView->model()->index(source, 0);
        return crop < 0 ? parent : ui->treeView->model()->index(crop, 0, parent);
    }

    QImageTreeItem *rowWidget(const QModelIndex &index)
    {
        return qobject_cast<QImageTreeItem *>(ui->treeView->indexWidget(index));
    }

    // The texts of the row: "name|info".
    QString rowText(const QModelIndex &index)
    {
        QImageTreeItem *item = rowWidget(index);
        return item ? item->nameLabel()->text() + "|" + item->infoLabel()->text() : QString("no row");
    }

    // The context menu of a row, as a right click opens it (left open).
    QMenu *menuOf(const QModelIndex &index)
    {
        ui->treeView->scrollTo(index);
        const QPoint at = ui->treeView->visualRect(index).center();
        emit ui->treeView->customContextMenuRequested(at);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Chooses the entry of a row's context menu.
    void choose(const QModelIndex &index, const char *entry)
    {
        QMenu *menu = menuOf(index);
        QVERIFY(menu);
        QAction *action = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == T(entry))
                action = a;
        QVERIFY2(action, entry);
        menu->close();
        action->trigger();
        QVERIFY(FinishWorkers());
    }

    // Press, release, then the double click, as the mouse delivers them.
    void doubleClick(const QModelIndex &index)
    {
        ui->treeView->scrollTo(index);
        QTest::mouseClick(ui->treeView->viewport(), Qt::LeftButton, {}, ui->treeView->visualRect(index).center());
        QVERIFY(FinishWorkers());
        QTest::mouseDClick(ui->treeView->viewport(), Qt::LeftButton, {}, ui->treeView->visualRect(index).center());
        QVERIFY(FinishWorkers());
    }

    // A drag of data entering the canvas and dropped in the middle of window
    // `window` (a drop goes where the last accepted drag entered).
    void drop(int window, QMimeData *data)
    {
        CustomWidget *canvas = m_window->canvas();
        const QPoint at = canvas->getWindows().at(window).show_Rect.center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
        QVERIFY(FinishWorkers());   // the binding goes to the processor on the worker
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!uitest::prepareWindowTests(&why))
            QSKIP(why.c_str());
    }

    void cleanup() { m_bench.close(); }

    // Types 2, 8, 1: one HDMI group numbered 1 and 2, DP alone without a
    // number; a live signal and a dead input; the crop row under its source.
    void treeRowsAndSignals()
    {
        open("mainwindow/uiw3.txt", kThreeWindows);
        QCOMPARE(ui->treeView->model()->rowCount(), 3);
        QCOMPARE(rowText(row(0)), T("HDMI1 |1920x1080@60Hz"));
        QCOMPARE(rowText(row(1)), T("HDMI2 |无信号"));
        QCOMPARE(rowText(row(2)), T("DP |1280x720@50Hz"));
        QVERIFY(rowWidget(row(0))->infoLabel()->styleSheet().contains("color:black"));
        QVERIFY(rowWidget(row(1))->infoLabel()->styleSheet().contains("#999999"));
        QCOMPARE(rowText(row(0, 0)), T("HDMI1 crop 1|960x540@60Hz"));
        QCOMPARE(ui->treeView->model()->rowCount(row(1)), 0);

        const struct
        {
            QModelIndex index;
            const char *icon;
        } icons[] = {
            {row(0), ResourcePaths::SourceHdmi13},
            {row(1), ResourcePaths::SourceHdmi20NoSignal},
            {row(2), ResourcePaths::SourceDp},
            {row(0, 0), ResourcePaths::CropLive},
        };
        for (const auto &expected : icons)
            QCOMPARE(rowWidget(expected.index)->iconLabel()->pixmap(Qt::ReturnByValue).toImage(),
                     QPixmap(QString::fromUtf8(expected.icon)).toImage());
        QVERIFY(ui->treeView->isExpanded(row(0)));
        SaveArtifact(ui->frameleft, QStringLiteral("mainwindow_source_tree"));
    }

    // The last source ends current, yet the list shows its first rows.
    void treeOpensAtItsTop()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        const int sources = ui->treeView->model()->rowCount();
        QCOMPARE(ui->treeView->currentIndex(), row(sources - 1));
        QVERIFY(ui->treeView->verticalScrollBar()->maximum() > 0);
        QCOMPARE(ui->treeView->verticalScrollBar()->value(), 0);
        QCOMPARE(ui->treeView->indexAt(QPoint(5, 5)), row(0));
    }

    // A crop of a source without signal shows only its size; a custom name
    // replaces the rule and the other sources keep their numbers.
    void deadCropsAndNames()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        QCOMPARE(rowText(row(1, 0)), T("|640x360"));
        QCOMPARE(rowWidget(row(1, 0))->iconLabel()->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QString::fromUtf8(ResourcePaths::CropNoSignal)).toImage());
        QCOMPARE(rowText(row(3)), T("VGA |1024x768@60Hz"));
        QCOMPARE(rowText(row(4)), T("CV |无信号"));

        mode().m_vecSource[0]->Source_CustName = L"Cam";
        m_window->showController(m_controller.get());
        QCOMPARE(rowText(row(0)), T("Cam |1920x1080@60Hz"));
        QCOMPARE(rowText(row(1)), T("HDMI2 |无信号"));
        QCOMPARE(rowText(row(0, 1)), T("Cam crop 2|960x540@60Hz"));
    }

    void menusByType_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("crop");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("HDMI1.4: crop and EDID") << 0 << -1 << QStringList{T("重命名"), T("新增截取"), T("EDID设置")};
        QTest::newRow("DP1.2") << 2 << -1 << QStringList{T("重命名"), T("新增截取"), T("EDID设置")};
        QTest::newRow("VGA: correction and EDID, no crop") << 3 << -1
                                                           << QStringList{T("重命名"), T("VGA校正"), T("EDID设置")};
        QTest::newRow("CV: nothing but the name") << 4 << -1 << QStringList{T("重命名")};
        QTest::newRow("crop row") << 0 << 1 << QStringList{T("删除"), T("重命名"), T("修改截取")};
    }
    void menusByType()
    {
        QFETCH(int, source);
        QFETCH(int, crop);
        QFETCH(QStringList, entries);
        open("mainwindow/uiw6.txt", kSixWindows);
        QMenu *menu = menuOf(row(source, crop));
        QVERIFY(menu);
        QCOMPARE(Texts(menu->actions()), entries);
        QCOMPARE(menu->width(), 100);
        menu->close();
    }

    // Right-clicking a source, dismissing its menu, then renaming a crop from
    // the crop's menu renames the crop; the name reaches the processor's list.
    void renameTargetsTheLastMenu()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        menuOf(row(0))->close();
        const QString before = rowText(row(0, 1)).section(QLatin1Char('|'), 0, 0).trimmed();
        choose(row(0, 1), "重命名");
        auto *dialog = OpenTopLevel<RenameDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->form()->lineEdit->text(), before);
        dialog->form()->lineEdit->setText(T("右半"));
        QTest::mouseClick(dialog->form()->pushButton_confirm, Qt::LeftButton);
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(!OpenTopLevel<RenameDialog>());
        QCOMPARE(mode().m_vecCrop[1]->Crop_CustName, std::wstring(L"右半"));
        QCOMPARE(ui->label_tishi->text(), T("截取信号源名称重命名成功! "));
        QVERIFY(m_processor.nameList().contains(T("右半")));
        QCOMPARE(rowText(row(0, 1)), T("右半 |960x540@60Hz"));

        // The flags are spent: a second answer renames nothing.
        m_window->slot_renameMenuFinished(T("x"));
        QCOMPARE(mode().m_vecCrop[1]->Crop_CustName, std::wstring(L"右半"));

        // Closing the dialog without an answer keeps the name.
        choose(row(3), "重命名");
        QVERIFY(OpenTopLevel<RenameDialog>());
        OpenTopLevel<RenameDialog>()->close();
        QCOMPARE(rowText(row(3)), T("VGA |1024x768@60Hz"));

        choose(row(3), "重命名");
        m_window->slot_renameMenuFinished(T("投影"));
        CloseTopLevelWindows();
        QCOMPARE(ui->label_tishi->text(), T("信号源名称重命名成功! "));
        QCOMPARE(rowText(row(3)), T("投影 |1024x768@60Hz"));
        QVERIFY(m_processor.nameList().contains(T("投影")));
    }

    // The VGA source's correction entry and the fast-switch button open their
    // forms and send nothing.
    void correctionAndFastSwitchForms()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        choose(row(3), "VGA校正");
        QVERIFY(OpenTopLevel<Frm_vgacorrect>());
        m_window->on_pushButton_fast_cut_clicked();
        QVERIFY(OpenTopLevel<Frm_fastchange>());
        QVERIFY(m_processor.changes().isEmpty());
        CloseTopLevelWindows();
    }

    // Double click binds the selected window to the source or the crop; a
    // binding the processor does not take leaves the window as it was.
    void doubleClickBinds()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        QCOMPARE(m_window->selectedWindow(), uint16_t(5));
        const uint32_t sourceWord = uitest::windowRecord(5) + uitest::kWindowSource;

        // The link drops: nothing is bound, not even in the records.
        dev().addFault(emu::Fault::dropConnection().forCommand(0x60).always());
        doubleClick(row(4));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的信号源失败! "));
        QCOMPARE(mode().m_vecWindow[5]->Window_Source, uint16_t(2));
        QCOMPARE(m_window->canvas()->getWindows().at(5).texts.sourceText, T("DP"));
        dev().clearFaults();

        dev().clearLog();
        doubleClick(row(3));
        QCOMPARE(m_processor.changes(), (QStringList{QString("write %1 2 = 03 00").arg(sourceWord, 0, 16), "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的信号源成功! "));
        QCOMPARE(m_window->canvas()->getWindows().at(5).texts.sourceText, T("VGA"));
        QCOMPARE(m_window->canvas()->getWindows().at(5).texts.resolutionText, T("1024x768@60Hz"));

        dev().clearLog();
        doubleClick(row(1, 0));
        QCOMPARE(m_processor.changes(), (QStringList{QString("write %1 2 = 02 80").arg(sourceWord, 0, 16), "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的截取信号源成功! "));
        QCOMPARE(m_window->canvas()->getWindows().at(5).texts.sourceText, T("HDMI2 crop 1"));
        QVERIFY(mode().m_vecWindow[5]->ShowsCrop());
        // Selecting the window marks its crop in the tree.
        m_window->SelectArea(5);
        QCOMPARE(ui->treeView->selectionModel()->selectedIndexes(), QModelIndexList{row(1, 0)});
    }

    // Drops: only the tree's own data binds; a source that already feeds as
    // many windows as it may is refused and the window keeps its source.
    void dropsOnTheCanvas()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        auto *model = ui->treeView->model();
        QCOMPARE(model->mimeTypes(), QStringList{sourceTreeMimeType()});
        QCOMPARE(model->supportedDragActions(), Qt::DropActions(Qt::CopyAction));

        auto plain = std::make_unique<QMimeData>();
        plain->setText("HDMI1");
        ui->treeView->setCurrentIndex(row(3));
        drop(0, plain.get());
        QVERIFY(m_processor.changes().isEmpty());

        // Source 0 feeds windows 0 and 2 already.
        ui->treeView->setCurrentIndex(row(0));
        std::unique_ptr<QMimeData> dragged(model->mimeData({row(0)}));
        drop(5, dragged.get());
        QCOMPARE(m_bench.boxes->texts(), QStringList{T("当前信号源已被占用")});
        QCOMPARE(ui->label_tishi->text(), T("当前信号源已被占用! "));
        QCOMPARE(mode().m_vecWindow[5]->Window_Source, uint16_t(2));
        QCOMPARE(m_window->canvas()->getWindows().at(5).texts.sourceText, T("DP"));
        QVERIFY(m_processor.changes().filter("write").isEmpty());

        ui->treeView->setCurrentIndex(row(3));
        dragged.reset(model->mimeData({row(3)}));
        drop(0, dragged.get());
        QCOMPARE(m_window->selectedWindow(), uint16_t(0));
        QCOMPARE(m_processor.changes(), (QStringList{"write 8e8 2 = 03 00", "apply"}));
        QCOMPARE(ui->label_tishi->text(), T("设置当前选中画面的信号源成功! "));
        QCOMPARE(m_window->canvas()->getWindows().at(0).texts.sourceText, T("VGA"));
    }

    // A click beside the windows ends the canvas's selection; a source then
    // dropped onto a window goes to that window, not to the one selected
    // before the click.
    void dropAfterAClickBesideTheWindows()
    {
        open("mainwindow/uiw6.txt", kSixWindows);   // windows 0, 2 and 5: the bottom-left quarter is free
        CustomWidget *canvas = m_window->canvas();
        QCOMPARE(m_window->selectedWindow(), uint16_t(5));
        const QPoint beside(canvas->getWindows().at(0).show_Rect.center().x(),
                            canvas->getWindows().at(5).show_Rect.center().y());
        for (int w : {0, 2, 5})
            QVERIFY(!canvas->getWindows().at(w).show_Rect.contains(beside));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, beside);
        QCOMPARE(canvas->selectedIndex(), -1);

        ui->treeView->setCurrentIndex(row(3));
        std::unique_ptr<QMimeData> dragged(ui->treeView->model()->mimeData({row(3)}));
        drop(0, dragged.get());
        QCOMPARE(m_window->selectedWindow(), uint16_t(0));
        QCOMPARE(m_processor.changes(), (QStringList{"write 8e8 2 = 03 00", "apply"}));
        QCOMPARE(m_window->canvas()->getWindows().at(0).texts.sourceText, T("VGA"));
        QCOMPARE(m_window->canvas()->getWindows().at(5).texts.sourceText, T("DP"));
    }

    // A new crop through the menu and the dialog: the clamps on leaving a
    // field, the confirmed rectangle on the processor, the new name in its
    // list; then the crop table is full.
    void newCropConfirmed()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        choose(row(2), "新增截取");
        auto *dialog = OpenTopLevel<Frm_inputcrop>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), T("新增截取"));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        Ui::Frm_inputcrop *form = dialog->form();
        QCOMPARE(form->lineEdi_name->text(), T("DP crop 1"));
        QCOMPARE(form->lineEdi_name_2->text(), T("DP1.2"));
        QCOMPARE(form->spinBox_width->value(), 1280);
        QCOMPARE(form->spinBox_height->value(), 720);
        // The live signal is the source's size: X max = 1280 - 64.
        QCOMPARE(dialog->limits().X_Max, uint16_t(1216));

        uitest::typeInto(form->spinBox_X, 1250);
        QCOMPARE(form->spinBox_X->value(), 1216);
        QCOMPARE(form->spinBox_width->value(), 64);
        uitest::typeInto(form->spinBox_width, 1000);
        QCOMPARE(form->spinBox_X->value(), 280);
        QCOMPARE(form->spinBox_width->value(), 1000);
        uitest::typeInto(form->spinBox_height, 30);   // below the minimum: the confirm raises it
        QCOMPARE(form->spinBox_height->value(), 30);
        form->lineEdi_name->setText(T("舞台"));
        SaveArtifact(dialog, QStringLiteral("inputcrop_new"));
        form->pushButto_comfire->click();
        QVERIFY(FinishWorkers());   // the crop goes to the processor on the worker

        QVERIFY(!OpenTopLevel<Frm_inputcrop>());
        // Crop 3: active, number 0 of Source_ID 2, at 280, 0, 1000 x 64.
        QCOMPARE(m_processor.registers(uitest::cropRecord(3), 10), QString("02 80 18 01 00 00 E8 03 40 00"));
        QVERIFY(m_processor.nameList().contains(T("舞台")));
        QCOMPARE(ui->label_tishi->text(), T("视频处理器设置截取参数成功,并且截取信号源名称修改成功! "));
        QCOMPARE(rowText(row(2, 0)), T("舞台 |1000x64@50Hz"));

        choose(row(2), "新增截取");
        QCOMPARE(m_bench.boxes->texts(), QStringList{T("已添加的截取个数达到最大值，无法再新增")});
        QCOMPARE(ui->label_tishi->text(), T("已添加的截取个数达到最大值，无法再新增! "));
        QVERIFY(!OpenTopLevel<Frm_inputcrop>());
    }

    // Cancelling a new crop removes it again, on the processor too, and is
    // told as no failure; an existing crop opened and cancelled stays.
    void cancelledCrops()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        choose(row(0), "新增截取");
        auto *dialog = OpenTopLevel<Frm_inputcrop>();
        QVERIFY(dialog);
        QCOMPARE(dialog->form()->lineEdi_name->text(), T("HDMI1 crop 3"));
        QCOMPARE(m_processor.registers(uitest::cropRecord(3), 2), QString("00 82"));
        ui->label_tishi->setText(QStringLiteral("before"));
        dialog->form()->pushButton_cancel->click();
        QVERIFY(FinishWorkers());
        QCOMPARE(m_processor.registers(uitest::cropRecord(3), 2), QString("00 00"));
        QVERIFY(!mode().m_vecCrop[3]->Crop_Status);
        QCOMPARE(ui->treeView->model()->rowCount(row(0)), 2);
        QCOMPARE(ui->label_tishi->text(), QStringLiteral("before"));

        dev().clearLog();
        choose(row(0, 1), "修改截取");
        dialog = OpenTopLevel<Frm_inputcrop>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), T("修改截取"));
        QCOMPARE(dialog->form()->lineEdi_name->text(), T("HDMI1 crop 2"));
        QCOMPARE(dialog->form()->spinBox_X->value(), 960);
        SaveArtifact(dialog, QStringLiteral("inputcrop_edit"));
        dialog->close();
        QVERIFY(mode().m_vecCrop[1]->Crop_Status);
        QVERIFY(m_processor.changes().isEmpty());
    }

    // A crop edit whose processor holds a name file that is no list: the
    // rectangle is applied and reported done, the file is kept as it is
    // (the name was left as it was: nothing to ask for) and the operator
    // learns which file and why in a notice. An edit that renames the crop
    // then asks first; kept, the file and the name stay as they were, and
    // the line says which name was not saved.
    void cropEditWithUnreadableNameList()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        m_processor.spoilNameList(false);
        const std::vector<uint8_t> spoilt = emu::getFile(dev(), "ALIS")->bytes;
        RecordingChoice none;
        choose(row(0, 1), "修改截取");
        auto *dialog = OpenTopLevel<Frm_inputcrop>();
        QVERIFY(dialog);
        uitest::typeInto(dialog->form()->spinBox_X, 640);
        dialog->form()->pushButto_comfire->click();
        QVERIFY(FinishWorkers());
        QVERIFY(!OpenTopLevel<Frm_inputcrop>());
        QCOMPARE(m_processor.registers(uitest::cropRecord(1) + 2, 2), QString("80 02"));
        QCOMPARE(ui->label_tishi->text(), T("视频处理器设置截取参数成功! "));
        QCOMPARE(m_bench.boxes->texts(), QStringList{NameFileNotice(NameFileReport())});
        QCOMPARE(emu::getFile(dev(), "ALIS")->bytes, spoilt);
        QVERIFY(none.asked.isEmpty());

        const std::wstring name = mode().m_vecCrop[1]->Crop_CustName;
        RecordingChoice keep({1});
        choose(row(0, 1), "修改截取");
        dialog = OpenTopLevel<Frm_inputcrop>();
        QVERIFY(dialog);
        dialog->form()->lineEdi_name->setText(T("舞台"));
        uitest::typeInto(dialog->form()->spinBox_X, 320);
        dialog->form()->pushButto_comfire->click();
        QVERIFY(FinishWorkers());
        QVERIFY(!OpenTopLevel<Frm_inputcrop>());
        QCOMPARE(keep.asked.size(), 1);
        QCOMPARE(keep.asked.front().text, ReplaceNameFileQuestion(NameFileReport()));
        QCOMPARE(m_processor.registers(uitest::cropRecord(1) + 2, 2), QString("40 01"));
        QCOMPARE(ui->label_tishi->text(), T("视频处理器设置截取参数成功! ") + NameNotSavedText(T("舞台")));
        QCOMPARE(m_bench.boxes->texts(), QStringList{NameFileNotice(NameFileReport())});
        QCOMPARE(emu::getFile(dev(), "ALIS")->bytes, spoilt);
        QVERIFY(mode().m_vecCrop[1]->Crop_CustName == name);
    }

    // Adding fails with a text for every reason; deleting frees the crop.
    void cropResults()
    {
        // Source_ID 1 has no signal and its record no EDID width: nothing to crop.
        open("mainwindow/uiw6.txt", kSixWindows);
        mode().m_vecSource[1]->Source_EDIDW = 0;
        choose(row(1), "新增截取");
        QCOMPARE(ui->label_tishi->text(), T("当前信源不支持截取功能! "));
        QVERIFY(!OpenTopLevel<Frm_inputcrop>());
        m_window->on_treeView_clicked(row(3));   // VGA: never croppable
        m_window->slot_inputcorp();
        QVERIFY(FinishWorkers());
        QCOMPARE(ui->label_tishi->text(), T("当前信源不支持截取功能! "));

        choose(row(0, 0), "删除");
        QCOMPARE(ui->label_tishi->text(), T("删除截取成功! "));
        QCOMPARE(m_processor.registers(uitest::cropRecord(0) + 1, 1), QString("00"));
        QCOMPARE(ui->treeView->model()->rowCount(row(0)), 1);
        // Window 0 showed source 0 itself and still does.
        QCOMPARE(mode().m_vecWindow[0]->Window_Source, uint16_t(0));
    }

    // The EDID entry opens the dialog on the source of the row.
    void edidEntryOpensTheDialog()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        choose(row(3), "EDID设置");
        auto *dialog = OpenTopLevel<Frm_edidpara>();
        QVERIFY(dialog);
        QCOMPARE(dialog->form()->comboBox->currentText(), T("VGA"));
        QCOMPARE(dialog->form()->spinBox_width->value(), 1024);
        QCOMPARE(dialog->form()->spinBox_height->value(), 768);
        QCOMPARE(dialog->form()->spinBox_freq->value(), 60);
        dialog->close();
    }
};

QTEST_MAIN(MainWindowSourcesTest)
#include "mainwindow_sources_test.moc"
