// Stage texts of the progress line, the names of the worker's operations and
// the lines their results leave, what an import says of a file it cannot
// use, and the order in which the boxes that list files list them.
#include "ui/texts/OperationTexts.h"

#include <QtTest>

class TextsTest : public QObject
{
    Q_OBJECT

private slots:
    void sendTypeLabels_data();
    void sendTypeLabels();
    void firmwarePartSuffixes_data();
    void firmwarePartSuffixes();
    void progressLine_data();
    void progressLine();
    void workerResultLine_data();
    void workerResultLine();
    void importFailure_data();
    void importFailure();
    void filesInNaturalOrder_data();
    void filesInNaturalOrder();
};

// Only send types 0 to 4 have a label; anything larger yields an empty string.
void TextsTest::sendTypeLabels_data()
{
    QTest::addColumn<int>("sendType");
    QTest::addColumn<QString>("label");
    QTest::newRow("0 search") << 0 << QStringLiteral("检索视频处理器");
    QTest::newRow("1 firmware") << 1 << QStringLiteral("升级固件程序");
    QTest::newRow("2 LED screen") << 2 << QStringLiteral("设置LED屏参");
    QTest::newRow("3 query") << 3 << QStringLiteral("查询视频处理器参数");
    QTest::newRow("4 set") << 4 << QStringLiteral("设置视频处理器参数");
    QTest::newRow("5 none") << 5 << QString();
    QTest::newRow("65535 none") << 65535 << QString();
}

void TextsTest::sendTypeLabels()
{
    QFETCH(int, sendType);
    QFETCH(QString, label);
    // The value is narrowed to uint16_t, which is the range the function takes, so 65535 is its
    // largest input.
    QCOMPARE(OperationShortName(static_cast<uint16_t>(sendType)), label);
}

void TextsTest::firmwarePartSuffixes_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("suffix");
    // Indexed by part number, so the 13 entries cover parts 0 to 12.
    const char *expected[] = {"(MCU)",  "(LCD)",  "(DSP1)",     "(DSP2)",    "(FPGA1)",      "(FPGA2)",   "(FPGA3)",
                              "(TXC1)", "(TXC2)", "(Font字库)", "(MCU文件)", "(Kernel文件)", "(BOOT文件)"};
    // addRow formats each row's name from the part number: "part 0" to "part 12".
    for (int part = 0; part < 13; ++part)
        QTest::addRow("part %d", part) << part << QString::fromUtf8(expected[part]);
    // Parts from 13 upward have no suffix, and the function yields an empty string.
    QTest::newRow("part 13") << 13 << QString();
    QTest::newRow("part 200") << 200 << QString();
}

void TextsTest::firmwarePartSuffixes()
{
    QFETCH(int, part);
    QFETCH(QString, suffix);
    QCOMPARE(FirmwarePartSuffix(static_cast<uint16_t>(part)), suffix);
}

// What the progress line reads for a send type, stage and step argument.
void TextsTest::progressLine_data()
{
    QTest::addColumn<int>("sendType");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("stepArg");
    QTest::addColumn<QString>("line");
    // Every non-empty progress line ends with this suffix; an empty result gets no suffix.
    const QString wait = QStringLiteral("中，请等待...");

    // Stage 0 reuses the operation label of the send type, the same text that sendTypeLabels
    // checks.
    QTest::newRow("stage 0 names the operation") << 3 << 0 << 0 << QStringLiteral("查询视频处理器参数") + wait;
    // Send type 7 has no label, so the line stays empty rather than holding the suffix alone.
    QTest::newRow("stage 0 of an unknown send type") << 7 << 0 << 0 << QString();
    QTest::newRow("stage 1 has no text") << 3 << 1 << 0 << QString();
    // From stage 2 to 13 the text depends on the stage only; send type 0 is used throughout to
    // show that.
    QTest::newRow("stage 2") << 0 << 2 << 0 << QStringLiteral("写入LOGO图片文件") + wait;
    QTest::newRow("stage 3") << 0 << 3 << 0 << QStringLiteral("读取当前设备网口信息") + wait;
    QTest::newRow("stage 4") << 0 << 4 << 0 << QStringLiteral("读取LCD屏幕图片") + wait;
    QTest::newRow("stage 5") << 0 << 5 << 0 << QStringLiteral("读取当前设备限值条件") + wait;
    QTest::newRow("stage 6") << 0 << 6 << 0 << QStringLiteral("设置自定义名称") + wait;
    QTest::newRow("stage 7") << 0 << 7 << 0 << QStringLiteral("读取自定义名称") + wait;
    QTest::newRow("stage 8") << 0 << 8 << 0 << QStringLiteral("设置当前模式参数") + wait;
    QTest::newRow("stage 9") << 0 << 9 << 0 << QStringLiteral("读取当前模式参数") + wait;
    QTest::newRow("stage 10") << 0 << 10 << 0 << QStringLiteral("设置LED屏参") + wait;
    QTest::newRow("stage 11") << 0 << 11 << 0 << QStringLiteral("设置画面参数") + wait;
    QTest::newRow("stage 12") << 0 << 12 << 0 << QStringLiteral("读取画面参数") + wait;
    QTest::newRow("stage 13") << 0 << 13 << 0 << QStringLiteral("读取截取参数") + wait;
    QTest::newRow("stage 14 has no text") << 0 << 14 << 0 << QString();
    // Stage 258 lies past the fixed stages and below 0x803, and it yields no text.
    QTest::newRow("GUI-thread action 258 has no text") << 0 << 258 << 0 << QString();
    // The stage is passed as a plain int, so a negative value reaches the function unchanged.
    QTest::newRow("negative stage") << 3 << -1 << 0 << QString();
    // For stages 0x803 (write) and 0x804 (read) a non-zero step argument is put into the text as
    // the user-mode number, while 0 drops the number.
    QTest::newRow("write user mode 3") << 4 << 0x803 << 3 << QStringLiteral("写入用户模式3参数") + wait;
    QTest::newRow("write user mode 0") << 4 << 0x803 << 0 << QStringLiteral("写入用户模式参数") + wait;
    QTest::newRow("read user mode 3") << 3 << 0x804 << 3 << QStringLiteral("读取用户模式3参数") + wait;
    QTest::newRow("read user mode 0") << 3 << 0x804 << 0 << QStringLiteral("读取用户模式参数") + wait;
    // A two-digit mode number, 12, is written out in full.
    QTest::newRow("read user mode 12") << 3 << 0x804 << 12 << QStringLiteral("读取用户模式12参数") + wait;
    QTest::newRow("0x805 has no text") << 3 << 0x805 << 1 << QString();
    // For 0x8001 and 0x8002 the step argument picks the firmware part suffix: 0 gives (MCU) and 8
    // gives (TXC2), as in firmwarePartSuffixes.
    QTest::newRow("query version MCU") << 1 << 0x8001 << 0 << QStringLiteral("查询版本号(MCU)") + wait;
    QTest::newRow("query version TXC2") << 1 << 0x8001 << 8 << QStringLiteral("查询版本号(TXC2)") + wait;
    QTest::newRow("upgrade font") << 1 << 0x8002 << 9 << QStringLiteral("升级固件程序(Font字库)") + wait;
    // Part 13 has no suffix, so only the label and the wait suffix remain.
    QTest::newRow("upgrade part 13") << 1 << 0x8002 << 13 << QStringLiteral("升级固件程序") + wait;
    QTest::newRow("0x8003 has no text") << 1 << 0x8003 << 0 << QString();
}

void TextsTest::progressLine()
{
    QFETCH(int, sendType);
    QFETCH(int, stage);
    QFETCH(int, stepArg);
    QFETCH(QString, line);
    QCOMPARE(ProgressLineText(static_cast<uint16_t>(sendType), stage, static_cast<uint16_t>(stepArg)), line);
}

// The main window's worker result line: the operation's label with 成功 or
// 失败, except where the result names what kept it from the processor; a
// link that could not be opened is told as such although its code is one of
// the link-gone ones, and a kept name file still counts as done.
void TextsTest::workerResultLine_data()
{
    QTest::addColumn<int>("sendType");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("line");
    // On RC_OK the line is the send type's label followed by 成功!.
    QTest::newRow("read all, done") << int(SENDTYPE_QUERY_PARAMS) << RC_OK << QStringLiteral("查询视频处理器参数成功!");
    QTest::newRow("connect, done") << int(SENDTYPE_SEARCH_DEVICES) << RC_OK << QStringLiteral("检索视频处理器成功!");
    // Type mismatch, not connected and no processor found replace the label with their own text.
    QTest::newRow("another model") << int(SENDTYPE_QUERY_PARAMS) << RC_TYPE_MISMATCH
                                   << QStringLiteral("视频处理器型号不匹配! ");
    QTest::newRow("not connected") << int(SENDTYPE_SET_PARAMS) << RC_NOT_CONNECTED
                                   << QStringLiteral("视频处理器不在连接状态");
    QTest::newRow("no processor found") << int(SENDTYPE_SEARCH_DEVICES) << RC_NOT_CONTROLLER_FILE
                                        << QStringLiteral("未查找到视频处理器");
    // A missing interface keeps the label with 失败! and then adds the reason.
    QTest::newRow("no link") << int(SENDTYPE_SET_PARAMS) << RC_NO_INTERFACE
                             << QStringLiteral("设置视频处理器参数失败! 无法连接到视频处理器（通讯接口为空），请重新连接设备！");
    // Result -1 gives a fixed no-device text in place of the query label.
    QTest::newRow("no answer") << int(SENDTYPE_QUERY_PARAMS) << -1
                               << QStringLiteral("查询视频处理器失败，未检测到设备! ");
    // RC_NAME_FILE_UNREADABLE is reported as success and then says which names were not saved.
    QTest::newRow("name file kept") << int(SENDTYPE_SET_PARAMS) << RC_NAME_FILE_UNREADABLE
                                    << QStringLiteral("设置视频处理器参数成功!名称未保存：视频处理器的自定义名称文件未替换。");
    // A code without its own text falls back to the label followed by 失败!.
    QTest::newRow("any other failure") << int(SENDTYPE_QUERY_PARAMS) << RC_FILE_MISSING
                                       << QStringLiteral("查询视频处理器参数失败!");
}

void TextsTest::workerResultLine()
{
    QFETCH(int, sendType);
    QFETCH(int, result);
    QFETCH(QString, line);
    QCOMPARE(WorkerResultText(static_cast<uint16_t>(sendType), result), line);
}

// A file the import could not read says why; the others their own text, or
// the code where there is none.
void TextsTest::importFailure_data()
{
    // readFailure is true only for the two codes that mean the file's contents could not be read:
    // not XML and empty.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readFailure");
    QTest::newRow("not XML") << RC_FILE_NOT_XML << QStringLiteral("导入文件无法读取！（文件内容不完整或已损坏）") << true;
    QTest::newRow("empty") << RC_FILE_EMPTY << QStringLiteral("导入文件无法读取！（文件为空）") << true;
    // A missing file has its own text but is not counted as a read failure.
    QTest::newRow("missing") << RC_FILE_MISSING << QStringLiteral("导入文件不存在！") << false;
    QTest::newRow("another model") << RC_TYPE_MISMATCH << QStringLiteral("视频处理器型号不匹配! ") << false;
    QTest::newRow("no controller file") << RC_NOT_CONTROLLER_FILE
                                        << QStringLiteral("导入文件不是视频处理器配置文件！") << false;
    QTest::newRow("model file unreadable") << RC_CONFIG_UNREADABLE << QStringLiteral("导入文件缺少视频处理器参数！")
                                           << false;
    // A code without its own entry is shown as a number in parentheses, here (4242).
    QTest::newRow("no entry") << 4242 << QStringLiteral("导入文件失败！(4242)") << false;
}

void TextsTest::importFailure()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, readFailure);
    QCOMPARE(ImportFailureText(code), text);
    // Both the text and the read-failure class are checked for every code.
    QCOMPARE(IsFileReadFailure(code), readFailure);
}

// Each box that lists files lists them by their paths in natural order -
// a number in a name by its value, so "-2" before "-10" and "-010" beside
// "-10" - each file's lines together, every group under its own header.
void TextsTest::filesInNaturalOrder_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("expected");
    const std::wstring dir = L"/p/kyrcontroller/a.jxvpct.swap-changed-";
    std::vector<KYRUnusedWaitingFile> waiting;
    // They are pushed as 4242-10, 4242-2, 999-7, 4242-010 and 4242-1; the expected box lists them
    // as 999-7, 4242-1, 4242-2, 4242-010, 4242-10, comparing each number by its value.
    for (const wchar_t *tail : {L"4242-10", L"4242-2", L"999-7", L"4242-010", L"4242-1"})
        waiting.push_back({dir + tail, UnusedWaitingFile::Why::MayStillBeWritten, 42});
    // Character by character "40-3" would sort before "5-3"; the expected box puts 5-3 first
    // because 5 is less than 40.
    waiting.push_back({dir + L"5-3", UnusedWaitingFile::Why::NotWhole, 0});
    waiting.push_back({dir + L"40-3", UnusedWaitingFile::Why::NotWhole, 0});
    const QString d = QStringLiteral("/p/kyrcontroller/a.jxvpct.swap-changed-");
    const QString inUse = QStringLiteral("（可能仍在被进程 42 写入）");
    // The NotWhole group comes first and closes with kUnusedWaitingEnd; the in-use group follows
    // under its own header and closes with kWaitingInUseEnd.
    QTest::newRow("waiting files") << MovedAsideNotice({}, waiting)
                                   << QStringLiteral("以下文件像是一次中断的保存留下的，但未被采用，已原样保留：\n") + d +
                                          QStringLiteral("5-3（文件不完整或已损坏）\n") + d +
                                          QStringLiteral("40-3（文件不完整或已损坏）\n") +
                                          QString::fromUtf8(kUnusedWaitingEnd) +
                                          QStringLiteral("\n以下文件可能属于一次仍在进行的保存，已原样保留：\n") + d +
                                          QStringLiteral("999-7") + inUse + QLatin1Char('\n') + d +
                                          QStringLiteral("4242-1") + inUse + QLatin1Char('\n') + d +
                                          QStringLiteral("4242-2") + inUse + QLatin1Char('\n') + d +
                                          QStringLiteral("4242-010") + inUse + QLatin1Char('\n') + d +
                                          QStringLiteral("4242-10") + inUse + QLatin1Char('\n') +
                                          QString::fromUtf8(kWaitingInUseEnd);
    std::vector<KYRMovedFile> moved;
    // Pushed as 10, 9, 100, these files are expected as 9, 10, 100.
    for (const wchar_t *name : {L"/p/10.jxvpct", L"/p/9.jxvpct", L"/p/100.jxvpct"})
        moved.push_back({name, std::wstring(name) + L".changed-1", RC_FILE_CHANGED_ELSEWHERE, false});
    // The unreadable files are listed before the kChangedAsideHeader group, with 3 ahead of 20,
    // and each gets a line naming its new path.
    moved.push_back({L"/p/20.jxvpct", L"/p/20.jxvpct.unreadable-1", RC_FILE_NOT_XML, false});
    moved.push_back({L"/p/3.jxvpct", L"/p/3.jxvpct.unreadable-1", RC_FILE_EMPTY, false});
    // The last changed file's line has no trailing newline, so the box does not end with an empty
    // line.
    QTest::newRow("kept aside") << MovedAsideNotice(moved)
                                << QStringLiteral("无法读取的文件已改名保留：\n"
                                                  "/p/3.jxvpct（文件为空）\n改名为：/p/3.jxvpct.unreadable-1\n"
                                                  "/p/20.jxvpct（文件内容不完整或已损坏）\n改名为：/p/20.jxvpct.unreadable-1\n") +
                                       QString::fromUtf8(kChangedAsideHeader) +
                                       QStringLiteral("\n/p/9.jxvpct（文件已被其他程序修改）\n改名为：/p/9.jxvpct.changed-1\n"
                                                      "/p/10.jxvpct（文件已被其他程序修改）\n改名为：/p/10.jxvpct.changed-1\n"
                                                      "/p/100.jxvpct（文件已被其他程序修改）\n改名为：/p/100.jxvpct.changed-1");
    // Listed by path: DeviceList.xml sorts before both controller files, and 2.jxvpct comes before
    // 12.jxvpct.
    const std::vector<KYRFileProblem> damaged = {
        {KYRFileProblem::Controller, L"/p/kyrcontroller/12.jxvpct", RC_FILE_EMPTY},
        {KYRFileProblem::Catalogue, L"/p/Configuration/DeviceList.xml", RC_FILE_NOT_XML},
        {KYRFileProblem::Controller, L"/p/kyrcontroller/2.jxvpct", RC_FILE_EMPTY},
    };
    QTest::newRow("damaged files") << UnreadableFilesNotice(damaged)
                                   << QStringLiteral("以下文件无法读取，已原样保留，未作任何修改：\n"
                                                     "设备列表文件：/p/Configuration/DeviceList.xml（文件内容不完整或已损坏）\n"
                                                     "视频处理器配置文件：/p/kyrcontroller/2.jxvpct（文件为空）\n"
                                                     "视频处理器配置文件：/p/kyrcontroller/12.jxvpct（文件为空）");
}

void TextsTest::filesInNaturalOrder()
{
    QFETCH(QString, box);
    QFETCH(QString, expected);
    // All the work is done while building the rows; the slot only compares the finished box with
    // its text.
    QCOMPARE(box, expected);
}

QTEST_APPLESS_MAIN(TextsTest)
#include "texts_test.moc"
