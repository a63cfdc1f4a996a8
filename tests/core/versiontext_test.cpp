/*
 * Checks the version texts built from a 16-byte firmware block and from a Wi-Fi record given as
 * three numbers plus date digits, and checks the IPv4 text check and parser. Both version formats
 * put a two-digit century before the date. The century comes from the local clock unless a year
 * source is injected with SetVersionYearSource. The century helper gives each expectation the
 * clock's century, so the tests pass in any year. The injecting test passes nullptr afterwards, so
 * the other tests see the clock again.
 */
#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/Ipv4.h"

#include <QtTest>

#include <ctime>

class VersionTextTest : public QObject
{
    Q_OBJECT

    static QString century()
    {
        // Computes the century the way the version text is expected to: (tm_year + 1900) / 100, so
        // 2026 gives "20". localtime_r is the POSIX reentrant form.
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return QString::number((local.tm_year + 1900) / 100);
    }

private slots:
    void firmwareBlock()
    {
        std::array<uint8_t, 16> block{};
        block[4] = 1;
        block[9] = 2;
        block[5] = 0x1A;
        block[8] = 0x22;
        block[7] = 0x06;
        block[6] = 0x15;
        // Traced: byte 4 (1) gives "01", byte 9 (2) gives "02", byte 5 (0x1A) gives "1A", then the
        // century and bytes 8, 7, 6 as two hex digits each, giving "22-06-15".
        QCOMPARE(QString::fromStdWString(FormatVersionText(block)), "V01.02.1A " + century() + "22-06-15");
        block[4] = 123; // three digits are kept, not cut
        QCOMPARE(QString::fromStdWString(FormatVersionText(block)), "V123.02.1A " + century() + "22-06-15");
    }

    // The century comes from the year source: a fixed year shows its own.
    void centuryFromInjectedYear_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2026") << 2026 << "20";
        QTest::newRow("2099") << 2099 << "20";
        QTest::newRow("2105") << 2105 << "21";
        QTest::newRow("1999") << 1999 << "19";
    }
    void centuryFromInjectedYear()
    {
        QFETCH(int, year);
        QFETCH(QString, shown);
        // Static, so the captureless lambda below can read it without capturing; each data row
        // overwrites it before the lambda is installed.
        static int fixedYear;
        fixedYear = year;
        SetVersionYearSource([] { return fixedYear; });
        std::array<uint8_t, 16> block{};
        block[4] = 1;
        block[9] = 2;
        block[5] = 0x1A;
        block[8] = 0x22;
        block[7] = 0x06;
        block[6] = 0x15;
        const QString firmware = QString::fromStdWString(FormatVersionText(block));
        // The record form takes the numbers 3, 10 and 7 and prints them as two decimal digits,
        // "03.10.07", followed by the century and the date digits split in pairs.
        const QString wifi = QString::fromStdWString(FormatVersionRecordText(L"220615", 3, 10, 7));
        // Reset before the compares: a failing QCOMPARE returns from the slot, and without this
        // the fixed year would stay in place for every later test.
        SetVersionYearSource(nullptr);
        QCOMPARE(firmware, "V01.02.1A " + shown + "22-06-15");
        QCOMPARE(wifi, "V03.10.07 " + shown + "22-06-15");
        // back on the local clock
        QCOMPARE(QString::fromStdWString(FormatVersionText(block)), "V01.02.1A " + century() + "22-06-15");
    }

    void wifiRecord_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateShown"); // after the century
        // Date digits are split into pairs joined by hyphens: six digits give three pairs, four
        // give two, and a single or empty text is shown as it is.
        QTest::newRow("full date") << "220615" << "22-06-15";
        QTest::newRow("four digits") << "2206" << "22-06";
        QTest::newRow("two digits") << "22" << "22";
        QTest::newRow("one digit") << "2" << "2";
        QTest::newRow("empty") << "" << "";
    }
    // 0x10A is 266; only its low byte, 0x0A (10), is printed, so the middle field shows "10" like
    // the plain 10 in the test above.
    void wifiRecord()
    {
        QFETCH(QString, date);
        QFETCH(QString, dateShown);
        // only the low byte of each number is shown
        QCOMPARE(QString::fromStdWString(FormatVersionRecordText(date.toStdWString(), 3, 0x10A, 7)),
                 "V03.10.07 " + century() + dateShown);
    }

    void ipv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ordinary") << "192.168.1.10" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("broadcast") << "255.255.255.255" << true;
        QTest::newRow("three fields") << "192.168.1" << false;
        QTest::newRow("five fields") << "1.2.3.4.5" << false;
        QTest::newRow("above 255") << "192.168.1.256" << false;
        QTest::newRow("negative") << "192.168.-1.1" << false;
        QTest::newRow("letters") << "a.b.c.d" << false;
        QTest::newRow("trailing text") << "1.2.3.4abc" << false;
        QTest::newRow("leading blank") << " 1.2.3.4" << false;
        QTest::newRow("plus sign") << "+1.2.3.4" << false;
        QTest::newRow("empty field") << "1..3.4" << false;
        QTest::newRow("empty") << "" << false;
        // The value 4 is in range, but a four-character field is rejected; the check limits the
        // length of each field, not just its value.
        QTest::newRow("long zero run") << "1.2.3.0004" << false;
    }
    void ipv4()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidIPv4(text.toStdWString()), valid);
        // Filled with 9s first, so a rejected text can be seen to leave the output array
        // untouched.
        std::array<uint8_t, 4> bytes{9, 9, 9, 9};
        QCOMPARE(ParseIPv4(text.toStdString(), bytes), valid);
        if (!valid)
            QCOMPARE(bytes, (std::array<uint8_t, 4>{9, 9, 9, 9}));
    }

    void ipv4Bytes()
    {
        std::array<uint8_t, 4> bytes{};
        // The parser also takes wide strings; each field lands in its own byte in order.
        QVERIFY(ParseIPv4(std::wstring(L"10.77.0.201"), bytes));
        QCOMPARE(bytes, (std::array<uint8_t, 4>{10, 77, 0, 201}));
    }
};

QTEST_GUILESS_MAIN(VersionTextTest)
#include "versiontext_test.moc"
