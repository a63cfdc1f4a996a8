// Crops and EDID of a fourth-family processor against the emulator: adding
// (first free entry, covering the whole source, numbered after the source's
// other crops), deleting (windows fall back to the source, only the packed
// word is sent), switching, moving and changing crops, and a source's EDID
// with its pause. Every write's payload is worked out by hand from the
// register map; the parameter block is read back after each. The same
// operations while the processor is not connected change the records only.

#include "zcontroller_fixture.h"

#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

using zfixture::apply;
using zfixture::reread;

class ZControllerSourcesTest : public QObject, public zfixture::Bench
{
    Q_OBJECT

public:
    ZControllerSourcesTest() : Bench(Lines::Payload) {}

private:
    QStringList crops()
    {
        QStringList out;
        for (size_t i = 0; i < mode().m_vecCrop.size(); ++i)
            out << zfixture::crop(mode(), i);
        return out;
    }

private slots:
    void init()
    {
        QString error;
        QVERIFY2(start(true, &error), qPrintable(error));
    }
    void cleanup() { stop(); }

    // ---- adding --------------------------------------------------------------------------

    // Sources that cannot be cropped are refused before anything else,
    // connected or not (sources: 4 VGA, 7 CV, 3 made USB; 1 has no signal).
    void addCropRefused_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("result");
        for (bool connected : {true, false}) {
            const QByteArray tag = connected ? " (connected)" : " (offline)";
            QTest::newRow("VGA" + tag) << 4 << connected << RC_CROP_NOT_SUPPORTED;
            QTest::newRow("CV" + tag) << 7 << connected << RC_CROP_NOT_SUPPORTED;
            QTest::newRow("USB" + tag) << 3 << connected << RC_CROP_NOT_SUPPORTED;
            QTest::newRow("no signal, EDID width 0" + tag) << 1 << connected << RC_CROP_NOT_SUPPORTED;
            QTest::newRow("no such source" + tag) << 9 << connected << RC_SOURCE_NOT_FOUND;
        }
    }
    void addCropRefused()
    {
        QFETCH(int, source);
        QFETCH(bool, connected);
        QFETCH(int, result);
        mode().m_vecSource[3]->Source_Type = 7;
        mode().m_vecSource[1]->Source_EDIDW = 0;
        ctrl().Connected = connected;
        const QStringList before = crops();
        uint16_t index = 9, id = 9;
        QCOMPARE(ctrl().AddCrop(uint16_t(source), index, id), result);
        QCOMPARE(QString("%1 %2").arg(index).arg(id), QString("0 0"));
        QCOMPARE(crops(), before);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // Offline the first free crop becomes a crop of the source covering its
    // whole picture (source 1 has no signal: its EDID size), numbered after
    // the source's other crops. Crops are "position:id" of source 1.
    void addCropOffline_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("added");       // the new crop, "" when none
        QTest::addColumn<QString>("ids");         // SourceCrop_ID of crops 0..4 afterwards
        QTest::newRow("ids 0, 1, 3: new 2") << "0:0 1:1 3:3" << 0 << "2 on id2 src1 0,0 1280x1024" << "0 1 2 3 0";
        QTest::newRow("ids 0, 0, 1: the second 0 becomes 2, new 3")
            << "0:0 1:0 2:1" << 0 << "3 on id3 src1 0,0 1280x1024" << "0 2 1 3 0";
        QTest::newRow("first crop of the source") << "" << 0 << "0 on id0 src1 0,0 1280x1024" << "0 0 0 0 0";
        QTest::newRow("every crop in use") << "*" << RC_CROP_INDEX << "" << "0 0 0 0 0";
    }
    void addCropOffline()
    {
        QFETCH(QString, active);
        QFETCH(int, result);
        QFETCH(QString, added);
        QFETCH(QString, ids);
        auto &list = mode().m_vecCrop;
        for (auto &c : list)
            *c = JxKYRCrop(2, 0, 0, 0, 64, 64, active == "*", L"");
        for (const QString &c : active.split(' ', Qt::SkipEmptyParts)) {
            if (c == "*")
                continue;
            const QStringList f = c.split(':');
            *list[f[0].toUInt()] = JxKYRCrop(1, uint16_t(f[1].toUInt()), 10, 10, 100, 100, true, L"keep");
        }
        list[2]->Crop_CustName = L"name stays";
        ctrl().Connected = false;

        uint16_t index = 99, id = 99;
        QCOMPARE(ctrl().AddCrop(1, index, id), result);
        if (!added.isEmpty()) {
            QCOMPARE(QString("%1 %2").arg(index).arg(zfixture::crop(mode(), index)), added);
            QCOMPARE(id, list[index]->SourceCrop_ID);
        }
        QStringList got;
        for (size_t i = 0; i < 5; ++i)
            got << QString::number(list[i]->SourceCrop_ID);
        QCOMPARE(got.join(' '), ids);
        QCOMPARE(list[2]->Crop_CustName, std::wstring(L"name stays"));
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // Connected: the crop table is read first (the processor's crop 2 is in
    // use by now), then the new crop's record at 0x5C0 + 10 x 3, the apply and
    // the read-back.
    void addCropConnected()
    {
        dev().writeRegisters(0x5D4, {0x03, 0x80});   // crop 2 active, source 3
        uint16_t index = 0, id = 9;
        QCOMPARE(ctrl().AddCrop(2, index, id), RC_OK);
        QCOMPARE(QString("%1 %2").arg(index).arg(id), QString("3 0"));
        // Packed word 0x8002 (active, id 0, source 2); 0, 0, 1280 x 720 (the live signal).
        QCOMPARE(wire(), QStringList({"info", "read 5c0 320", "60 DE 05 00 00 0A 00 00 00 02 80 00 00 00 00 00 05 D0 02",
                                              apply()}) + reread());
        QCOMPARE(zfixture::crop(mode(), 3), QString("on id0 src2 0,0 1280x720"));
        QCOMPARE(zfixture::crop(mode(), 2), QString("on id0 src3 0,0 640x360"));

        // A refused write: its status; the crop stays allocated until the
        // read-back shows what the processor holds.
        dev().clearLog();
        refuseNextWrite(7);
        QCOMPARE(ctrl().AddCrop(2, index, id), 7);
        QCOMPARE(QString("%1 %2").arg(index).arg(id), QString("4 1"));
        QCOMPARE(zfixture::crop(mode(), 4).left(3), QString("off"));
        QCOMPARE(wire().mid(3), reread());
    }

    // ---- deleting ------------------------------------------------------------------------

    // Crop 1 (source 5, id 1) shown by windows 1 and 4 is freed: the windows
    // show source 5, the crop keeps source and rectangle with id 0, inactive
    // and without name; the processor gets only the packed word.
    void deleteCrop_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected") << true;
        QTest::newRow("offline") << false;
    }
    void deleteCrop()
    {
        QFETCH(bool, connected);
        dev().writeRegisters(0x5CA, {0x05, 0x81});   // crop 1: active, id 1, source 5
        dev().writeRegisters(0x950, {0x01, 0x80});   // window 4 on crop 1
        QCOMPARE(readParams(), RC_OK);
        mode().m_vecCrop[1]->Crop_CustName = L"Left";
        ctrl().Connected = connected;

        QCOMPARE(ctrl().DeleteCrop(1), RC_OK);
        if (connected)
            QCOMPARE(wire(), QStringList({"info", "60 CA 05 00 00 02 00 00 00 05 00", apply()}) + reread());
        else
            QCOMPARE(dev().requestCount(), size_t(0));
        QCOMPARE(zfixture::crop(mode(), 1), QString("off id0 src5 960,0 960x540"));
        QVERIFY(mode().m_vecCrop[1]->Crop_CustName.empty());
        for (size_t w : {1, 4}) {
            QCOMPARE(int(mode().m_vecWindow[w]->Window_CropStatus), 0);
            QCOMPARE(int(mode().m_vecWindow[w]->Window_Source), 5);
        }
        QCOMPARE(zfixture::crop(mode(), 0), QString("on id0 src0 0,0 960x540"));

        dev().clearLog();
        QCOMPARE(ctrl().DeleteCrop(32), RC_CROP_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // ---- switching, moving, changing -------------------------------------------------------

    void setCropStatus()
    {
        mode().m_vecCrop[2]->Crop_Status = true;
        QCOMPARE(ctrl().SetCropStatus(2), RC_OK);
        QCOMPARE(wire(), QStringList({"info", "60 D4 05 00 00 02 00 00 00 02 80", apply()}) + reread());
        QCOMPARE(zfixture::crop(mode(), 2), QString("on id0 src2 0,0 640x360"));

        dev().clearLog();
        QCOMPARE(ctrl().SetCropStatus(32), RC_CROP_INDEX);
        ctrl().Connected = false;
        QCOMPARE(ctrl().SetCropStatus(2), RC_NOT_CONNECTED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The rectangle clamp of the crop operations, offline (records only).
    // Limits: source width, minimum width, source height, minimum height,
    // X maximum, X minimum, Y maximum, Y minimum.
    void cropRectClamp_data()
    {
        QTest::addColumn<QString>("limits");
        QTest::addColumn<QString>("rect");
        QTest::addColumn<QString>("clamped");
        const QString hd = "1920 64 1080 64 1856 0 1016 0";
        QTest::newRow("width below the minimum pulls X back") << hd << "1900,100 10x200" << "1856,100 64x200";
        QTest::newRow("width below the minimum, X inside") << hd << "100,100 10x200" << "100,100 64x200";
        QTest::newRow("wide enough: size first") << hd << "1000,0 1000x100" << "920,0 1000x100";
        QTest::newRow("height below the minimum pulls Y back") << hd << "0,1070 100x5" << "0,1016 100x64";
        QTest::newRow("source narrower than a crop: X 0, never wrapped") << "40 64 30 64 0 0 0 0" << "30,20 10x10"
                                                                         << "0,0 64x64";
    }
    void cropRectClamp()
    {
        QFETCH(QString, limits);
        QFETCH(QString, rect);
        QFETCH(QString, clamped);
        const QStringList l = limits.split(' ');
        const CropRange_Info range{uint16_t(l[0].toUInt()), uint16_t(l[1].toUInt()), uint16_t(l[2].toUInt()),
                                   uint16_t(l[3].toUInt()), uint16_t(l[4].toUInt()), uint16_t(l[5].toUInt()),
                                   uint16_t(l[6].toUInt()), uint16_t(l[7].toUInt())};
        const QStringList r = rect.split(QRegularExpression("[, x]"));
        JxKYRCrop &c = *mode().m_vecCrop[0];
        c.Crop_X = uint16_t(r[0].toUInt()), c.Crop_Y = uint16_t(r[1].toUInt());
        c.Crop_W = uint16_t(r[2].toUInt()), c.Crop_H = uint16_t(r[3].toUInt());
        ctrl().Connected = false;
        QCOMPARE(ctrl().SetCropRect(0, range), RC_OK);
        QCOMPARE(QString("%1,%2 %3x%4").arg(c.Crop_X).arg(c.Crop_Y).arg(c.Crop_W).arg(c.Crop_H), clamped);
        QCOMPARE(ctrl().SetCropRect(32, range), RC_CROP_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // Connected: the crop's name first, then the clamped rectangle at 0x5C2.
    void setCropRectConnected()
    {
        CropRange_Info range;
        QCOMPARE(ctrl().GetCropRange(&mode(), 0, range), RC_OK);
        JxKYRCrop &c = *mode().m_vecCrop[0];
        c.Crop_X = 1900, c.Crop_Y = 100, c.Crop_W = 10, c.Crop_H = 200;
        const QString rect = "60 C2 05 00 00 08 00 00 00 40 07 64 00 40 00 C8 00";   // 1856, 100, 64 x 200
        QCOMPARE(ctrl().SetCropRect(0, range), RC_OK);
        QStringList sent = wire();
        const int at = sent.indexOf(rect);
        QVERIFY2(at > 0, qPrintable(sent.join('\n')));
        QCOMPARE(sent.mid(at + 1), QStringList({apply()}) + reread());
        QCOMPARE(zfixture::crop(mode(), 0), QString("on id0 src0 1856,100 64x200"));

        // A refused rectangle is the answer, whatever the name gave.
        dev().clearLog();
        c.Crop_X = 0;
        refuseNextWrite(6);
        QCOMPARE(ctrl().SetCropRect(0, range), 6);
        sent = wire();
        QVERIFY(!sent.contains(apply()));
        QCOMPARE(sent.mid(sent.size() - 3), reread());
    }

    // A crop edit with a name list the processor will not write: the
    // rectangle is applied and reported done; the name list's failure is
    // kept apart for the window to report.
    void setCropRectNameListFails()
    {
        CropRange_Info range;
        QCOMPARE(ctrl().GetCropRange(&mode(), 0, range), RC_OK);
        JxKYRCrop &c = *mode().m_vecCrop[0];
        c.Crop_CustName = L"新截取";
        c.Crop_X = 64, c.Crop_Y = 32, c.Crop_W = 640, c.Crop_H = 360;
        emu::FileStoreFaults faults;
        faults.openWriteAnswer = 1;
        emu::setFileStoreFaults(dev(), faults);
        QCOMPARE(ctrl().SetCropRect(0, range), RC_OK);
        QCOMPARE(ctrl().NameListResult, RC_FILE_WRITE_REFUSED);
        QCOMPARE(zfixture::crop(mode(), 0), QString("on id0 src0 64,32 640x360"));

        // The next edit's own name step starts clean.
        emu::setFileStoreFaults(dev(), emu::FileStoreFaults{});
        QCOMPARE(ctrl().SetCropRect(0, range), RC_OK);
        QCOMPARE(ctrl().NameListResult, RC_OK);
    }

    void modifyCrop()
    {
        CropRange_Info range;
        QCOMPARE(ctrl().GetCropRange(&mode(), 0, range), RC_OK);
        JxKYRCrop &c = *mode().m_vecCrop[0];
        c.Crop_X = 1900, c.Crop_Y = 100, c.Crop_W = 10, c.Crop_H = 200;
        QCOMPARE(ctrl().ModifyCrop(0, range), RC_OK);
        // The whole record: 0x8000 (active, id 0, source 0), 1856, 100, 64, 200.
        QCOMPARE(wire(), QStringList({"info", "60 C0 05 00 00 0A 00 00 00 00 80 40 07 64 00 40 00 C8 00",
                                              apply()}) + reread());
        QCOMPARE(zfixture::crop(mode(), 0), QString("on id0 src0 1856,100 64x200"));

        dev().clearLog();
        QCOMPARE(ctrl().ModifyCrop(32, range), RC_CROP_INDEX);
        ctrl().Connected = false;
        QCOMPARE(ctrl().ModifyCrop(0, range), RC_NOT_CONNECTED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The slot that writes one crop on an open function object.
    void writeCrop()
    {
        QCOMPARE(ctrl().WriteCrop(nullptr, 0), RC_NO_INTERFACE);
        std::unique_ptr<JxZFunc> func;
        QCOMPARE(ctrl().OpenZFunc(func), RC_OK);
        dev().clearLog();
        QCOMPARE(ctrl().WriteCrop(func.get(), 32), RC_CROP_INDEX);
        QCOMPARE(dev().requestCount(), size_t(0));
        QCOMPARE(ctrl().WriteCrop(func.get(), 1), RC_OK);
        QCOMPARE(wire(), (QStringList{"60 CA 05 00 00 0A 00 00 00 00 81 C0 03 00 00 C0 03 1C 02", apply()}));
    }

    // ---- EDID ----------------------------------------------------------------------------

    void sourceEdid()
    {
        JxKYRSource &s = *mode().m_vecSource[1];
        s.Source_EDIDW = 1920, s.Source_EDIDH = 1080, s.Source_EDIDFreq = 60;
        QCOMPARE(ctrl().SetSourceEDID(1), RC_OK);
        // 0x380 + 6 x 1: 1920, 1080, 60.
        QCOMPARE(wire(), QStringList({"info", "60 86 03 00 00 06 00 00 00 80 07 38 04 3C 00", apply()}) + reread());
        QCOMPARE(zfixture::source(mode(), 1), QString("id1 edid 1920x1080@60 live 0x0@0"));

        // A refused write is the answer; the records are read back all the same.
        dev().clearLog();
        s.Source_EDIDW = 1280;
        refuseNextWrite(9);
        QCOMPARE(ctrl().SetSourceEDID(1), 9);
        QCOMPARE(wire(), QStringList({"info", "60 86 03 00 00 06 00 00 00 00 05 38 04 3C 00"}) + reread());
        QCOMPARE(int(s.Source_EDIDW), 1920);
    }

    // Refusals before any transport: not connected (before the id is looked
    // at), no such source, and a Source_ID beyond the 80 EDID records.
    void sourceEdidRefused()
    {
        ctrl().Connected = false;
        QCOMPARE(ctrl().SetSourceEDID(9), RC_NOT_CONNECTED);
        ctrl().Connected = true;
        QCOMPARE(ctrl().SetSourceEDID(9), RC_SOURCE_NOT_FOUND);
        mode().m_vecSource[7]->Source_ID = 80;
        QCOMPARE(ctrl().SetSourceEDID(80), RC_SOURCE_NOT_FOUND);
        QCOMPARE(dev().requestCount(), size_t(0));
        QCOMPARE(registers(0x560, 2), QString("02 00"));
    }

    // The processor is given 800 ms before the read-back, through the
    // shortenable sleep: at a tenth, 80 ms.
    void sourceEdidPause()
    {
        SetSleepScalePercent(10);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ctrl().SetSourceEDID(0), RC_OK);
        QVERIFY2(timer.elapsed() >= 75, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(ZControllerSourcesTest)
#include "zsources_test.moc"
