// The rename dialog reports every close exactly once: the new text when it
// differs from the given name, otherwise that the name stays.
#include "ui/settings/RenameDialog.h"
#include "ui/support/Artifacts.h"

#include "ui_RenameDialog.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class RenameTest : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void oneSignalPerClose_data();
    void oneSignalPerClose();
};

void RenameTest::form()
{
    // The dialog has no parent because WA_DeleteOnClose, checked below, deletes it on close. The
    // QPointer turns null once that deletion has run.
    auto *dialog = new RenameDialog;
    QPointer<RenameDialog> alive(dialog);
    dialog->setName(QStringLiteral("画面1"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    Ui::RenameDialog *ui = dialog->form();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("重命名"));
    QCOMPARE(dialog->size(), QSize(400, 110));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(ui->lineEdit->geometry(), QRect(10, 20, 381, 24));
    QCOMPARE(ui->pushButton_confirm->geometry(), QRect(180, 70, 100, 30));
    QCOMPARE(ui->pushButton_cancel->geometry(), QRect(290, 70, 100, 30));
    QCOMPARE(ui->pushButton_confirm->text(), QStringLiteral("确定"));
    QCOMPARE(ui->pushButton_cancel->text(), QStringLiteral("取消"));
    QCOMPARE(ui->lineEdit->text(), QStringLiteral("画面1"));
    QCOMPARE(ui->lineEdit->maxLength(), 32767);   // no limit of its own
    QVERIFY(!ui->lineEdit->validator());
    SaveArtifact(dialog, QStringLiteral("rename_dialog"));
    dialog->close();
    // QTRY_VERIFY keeps the event loop running until the deferred delete posted by close() takes
    // effect; a plain QVERIFY here would still see the dialog.
    QTRY_VERIFY(alive.isNull());
}

// Stored as int in the data table, so the enum need not be registered as a metatype for QFETCH.
enum CloseBy { Confirm, Cancel, TitleBar, Escape, Enter };

void RenameTest::oneSignalPerClose_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("closeBy");
    // One entry per signal, in emission order. A close that sent two signals, or none, shows up as
    // a different list length.
    QTest::addColumn<QStringList>("expected");   // "finished:<text>" or "close"

    const QString given = QStringLiteral("输入1");
    QTest::newRow("confirm unedited") << given << false << QString() << int(Confirm) << QStringList{"close"};
    QTest::newRow("confirm edited") << given << true << QStringLiteral(" 会议室 ") << int(Confirm)
                                    << QStringList{QStringLiteral("finished: 会议室 ")};
    // Retyping exactly the given name counts as no change, so only "close" is expected.
    QTest::newRow("confirm edited back to the given name") << given << true << given << int(Confirm)
                                                           << QStringList{"close"};
    // Clearing the field is a change: the empty text differs from the given name, so finished
    // carries an empty string.
    QTest::newRow("confirm cleared") << given << true << QString() << int(Confirm) << QStringList{"finished:"};
    // "Cam" against "cam" reports finished, so the comparison with the given name is
    // case-sensitive.
    QTest::newRow("confirm differs in case only") << QStringLiteral("Cam") << true << QStringLiteral("cam")
                                                  << int(Confirm) << QStringList{"finished:cam"};
    // Cancel drops an edit, and so does Escape below: close only, although the text differs.
    QTest::newRow("cancel edited") << given << true << QStringLiteral("新名") << int(Cancel) << QStringList{"close"};
    QTest::newRow("cancel unedited") << given << false << QString() << int(Cancel) << QStringList{"close"};
    // A close from the title bar keeps the edit, as Confirm does.
    QTest::newRow("title bar edited") << given << true << QStringLiteral("新名") << int(TitleBar)
                                      << QStringList{QStringLiteral("finished:新名")};
    QTest::newRow("title bar unedited") << given << false << QString() << int(TitleBar) << QStringList{"close"};
    QTest::newRow("escape edited") << given << true << QStringLiteral("新名") << int(Escape) << QStringList{"close"};
    QTest::newRow("enter edited") << given << true << QStringLiteral("新名") << int(Enter)
                                  << QStringList{QStringLiteral("finished:新名")};
    QTest::newRow("enter unedited") << given << false << QString() << int(Enter) << QStringList{"close"};
}

void RenameTest::oneSignalPerClose()
{
    QFETCH(QString, given);
    QFETCH(bool, edit);
    QFETCH(QString, typed);
    QFETCH(int, closeBy);
    QFETCH(QStringList, expected);

    auto *dialog = new RenameDialog;
    QPointer<RenameDialog> alive(dialog);
    QStringList got;
    // Both signals append to one list, so the test records the order and the total across the two
    // kinds of signal together.
    connect(dialog, &RenameDialog::renameFinished, this, [&got](const QString &name) { got << "finished:" + name; });
    connect(dialog, &RenameDialog::renameClose, this, [&got] { got << "close"; });
    dialog->setName(given);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    if (edit) {
        // selectAll followed by Backspace empties the field through key events. Typed text then
        // replaces the given name entirely, and an empty typed leaves the field empty, as the
        // "confirm cleared" row needs.
        dialog->form()->lineEdit->selectAll();
        QTest::keyClick(dialog->form()->lineEdit, Qt::Key_Backspace);
        // Typed key by key; QTest::keyClicks knows only ASCII keys.
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, dialog->form()->lineEdit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Checks that the key-by-key typing produced typed exactly, including the leading and
        // trailing spaces of " 会议室 ".
        QCOMPARE(dialog->form()->lineEdit->text(), typed);
    }
    switch (closeBy) {
    case Confirm:
        QTest::mouseClick(dialog->form()->pushButton_confirm, Qt::LeftButton);
        break;
    case Cancel:
        QTest::mouseClick(dialog->form()->pushButton_cancel, Qt::LeftButton);
        break;
    case TitleBar:
        // close() sends the same close event that a title-bar close button triggers.
        dialog->close();
        break;
    case Escape:
        // The key goes to the focused line edit, as a user's key press would, rather than straight
        // to the dialog.
        QTest::keyClick(dialog->form()->lineEdit, Qt::Key_Escape);
        break;
    case Enter:
        QTest::keyClick(dialog->form()->lineEdit, Qt::Key_Return);
        break;
    }
    QTRY_VERIFY(alive.isNull());   // gone after the one close
    // Compared only after deletion, so a signal sent while the dialog is being destroyed would
    // also show up as an extra entry.
    QCOMPARE(got, expected);
}

QTEST_MAIN(RenameTest)
#include "rename_test.moc"
