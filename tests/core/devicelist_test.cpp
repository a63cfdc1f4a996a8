// Device catalogue and configuration cache: start-up, catalogue lookups,
// the cache of model files, refused model names, and the shipped
// Configuration/ folder.

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRSourceType.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <atomic>
#include <set>
#include <thread>

using boost::property_tree::wptree;

namespace {

using testsupport::q;
using testsupport::w;
using testsupport::writeFile;

// A fresh application folder holding a copy of the lookup fixtures.
struct AppFolder
{
    // QTemporaryDir deletes the folder when the AppFolder goes out of scope, so each test, and
    // each data row, starts from its own catalogue and model files, and edits in one cannot leak
    // into another.
    QTemporaryDir dir;
    // The trailing "/" lets path() go straight to InitDeviceCatalog as an application folder, and
    // config() names a file inside the copied Configuration subfolder.
    QString path() const { return dir.path() + "/"; }
    QString config(const QString &name) const { return dir.path() + "/Configuration/" + name; }

    // Copies every plain file of the fixture Configuration folder into a fresh Configuration
    // subfolder, so tests can remove, overwrite or add model files without touching the fixtures.
    AppFolder()
    {
        QDir().mkpath(dir.path() + "/Configuration");
        const QDir from(QString::fromStdString(testsupport::fixturePath("config/Configuration")));
        for (const QString &f : from.entryList(QDir::Files))
            QFile::copy(from.filePath(f), config(f));
    }
};

} // namespace

// Each slot runs InitDeviceCatalog itself because the catalogue, the application folder and the
// model-file cache are globals that each start-up replaces, as cacheKeepsOnlySuccessfulLoads shows
// when a second start-up forgets files cached by the first.
class DeviceListTest : public QObject
{
    Q_OBJECT

private slots:
    // Start-up must return false and leave an empty catalogue whenever the catalogue file is
    // absent or does not parse, and every name lookup must then fall back to "Unknown".
    void missingOrBrokenCatalogue()
    {
        QTemporaryDir empty;
        // No trailing "/": one is added.
        QCOMPARE(InitDeviceCatalog(w(empty.path())), false);
        // The folder is stored even though start-up fails, with exactly one "/" appended to a path
        // that had none.
        QCOMPARE(q(g_wstrAppDir), empty.path() + "/");
        QVERIFY(g_ptDeviceList.empty());
        // With no catalogue loaded, GetControllerName answers "Unknown" instead of failing.
        QCOMPARE(q(GetControllerName(27730, g_szDeviceFamily)), QString("Unknown"));

        // A broken catalogue after a good one leaves an empty catalogue, not the old one.
        AppFolder app;
        QVERIFY(InitDeviceCatalog(w(app.path())));
        QCOMPARE(q(GetControllerName(100, g_szDeviceFamily)), QString("Good"));
        // A broken DeviceList.xml replaces the good one in the same folder, so the next start-up
        // reads it over a catalogue that already holds entries.
        QVERIFY(QFile::remove(app.config("DeviceList.xml")));
        QVERIFY(QFile::copy(QString::fromStdString(testsupport::fixturePath("config/BrokenDeviceList.xml")),
                            app.config("DeviceList.xml")));
        QCOMPARE(InitDeviceCatalog(w(app.path())), false);
        // The failed second start-up dropped the entries the first one read, so type 100 is
        // unknown again and FindDeviceEntry finds nothing.
        QCOMPARE(q(GetControllerName(100, g_szDeviceFamily)), QString("Unknown"));
        wptree entry;
        QVERIFY(!FindDeviceEntry(100, g_szDeviceFamily, entry));

        // Not even a folder.
        QCOMPARE(InitDeviceCatalog(L"/nonexistent/\u4E2D/"), false);
        QCOMPARE(InitDeviceCatalog(L""), false);
    }

    // Each row gives a controller type and family key, the name GetControllerName must return,
    // whether FindDeviceEntry finds an entry, and that entry's KYR_Protocol. Read together, the
    // rows say that an empty family key searches every family and takes the first match, type 0
    // never matches, an entry with no Controller_Name is found but named "Unknown", blanks around
    // the type text are accepted and hex type text is not.
    void lookups_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("protocol"); // KYR_Protocol of the entry found, -1 when none
        QTest::newRow("first of two in the family") << 100 << "jxkyr" << "Good" << true << 4;
        // With an empty key, type 100 hits an entry in another family ahead of the jxkyr one, so
        // the name is "OtherFirst" and the protocol 2 rather than "Good" and 4.
        QTest::newRow("empty key: first across families") << 100 << "" << "OtherFirst" << true << 2;
        QTest::newRow("other family only with empty key") << 300 << "jxkyr" << "Unknown" << false << -1;
        QTest::newRow("other family, empty key") << 300 << "" << "OnlyOther" << true << -1;
        QTest::newRow("type 0 never matches") << 0 << "jxkyr" << "Unknown" << false << -1;
        QTest::newRow("type 0 never matches, empty key") << 0 << "" << "Unknown" << false << -1;
        // Type 200 has an entry but no name attribute: the entry and its protocol 4 still come
        // back, while the name falls back to "Unknown".
        QTest::newRow("entry without a name") << 200 << "jxkyr" << "Unknown" << true << 4;
        QTest::newRow("blanks around the type") << 400 << "jxkyr" << "NoKyr" << true << -1;
        QTest::newRow("hex type text never matches") << 500 << "jxkyr" << "Unknown" << false << -1;
        QTest::newRow("unknown type") << 999 << "jxkyr" << "Unknown" << false << -1;
        QTest::newRow("unknown family") << 100 << "nosuch" << "Unknown" << false << -1;
    }
    void lookups()
    {
        QFETCH(int, type);
        QFETCH(QString, family);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(int, protocol);
        AppFolder app;
        QVERIFY(InitDeviceCatalog(w(app.path())));
        QCOMPARE(q(GetControllerName(uint16_t(type), w(family))), name);
        wptree entry;
        // The marker child shows whether FindDeviceEntry touched the output tree: a hit replaces
        // the whole tree, so the marker is gone, and a miss must leave it as it was.
        entry.put(L"untouched", L"yes");
        QCOMPARE(FindDeviceEntry(uint16_t(type), w(family), entry), found);
        if (found) {
            QCOMPARE(int(CapAttrU16(entry, L"Controller_Type", 0)), type);
            // A missing KYR_Protocol reads back as the 0xFFFF default, which the table writes as
            // -1.
            QCOMPARE(int(CapAttrU16(entry, L"KYR_Protocol", 0xFFFF)), protocol < 0 ? 0xFFFF : protocol);
            QVERIFY(!entry.get_child_optional(L"untouched"));
        } else {
            QCOMPARE(q(entry.get<std::wstring>(L"untouched")), QString("yes"));
        }
    }

    // Only successful loads enter the cache: broken or missing files are tried again on each call,
    // so repairing or adding a file works within the same run, while a loaded file is served from
    // memory until the next InitDeviceCatalog.
    void cacheKeepsOnlySuccessfulLoads()
    {
        AppFolder app;
        QVERIFY(InitDeviceCatalog(w(app.path())));
        wptree tree;

        // A broken file fails every time it is asked for...
        QVERIFY(!LoadDeviceConfig(L"Broken", tree));
        QVERIFY(!LoadDeviceConfig(L"Broken", tree));
        // The catalogue's type 700 entry names the Broken model, so the by-type lookup fails the
        // same way as loading by name.
        QVERIFY(!GetControllerConfigByType(700, g_szDeviceFamily, L"KYR", tree));
        // ...and once repaired, the next lookup in the same run succeeds.
        QVERIFY(writeFile(app.config("Broken.xml"), "<Controller><Common/><KYR Range_Win_Count=\"6\"/></Controller>"));
        QVERIFY(GetControllerConfigByType(700, g_szDeviceFamily, L"KYR", tree));
        QCOMPARE(int(CapAttrU16(tree, L"Range_Win_Count", 0)), 6);

        // A file read once is not read again: edits and removal go unnoticed.
        QVERIFY(LoadDeviceConfig(L"Good", tree));
        QVERIFY(QFile::remove(app.config("Good.xml")));
        // Broken was cached when the repaired file loaded, so overwriting it with text that is not
        // XML still leaves its KYR section available.
        QVERIFY(writeFile(app.config("Broken.xml"), "not xml"));
        wptree again;
        QVERIFY(LoadDeviceConfig(L"Good", again));
        // Good loads again from the cache although its file has been removed, and gives the same
        // tree as the first load.
        QVERIFY(again == tree);
        QVERIFY(GetControllerConfigSection(L"Broken", L"KYR", again));

        // What a caller gets is a copy: changing it does not reach the cache.
        tree.get_child(L"Controller").put(L"Common.<xmlattr>.Max_Width", L"1");
        QVERIFY(GetControllerConfigSection(L"Good", L"Common", again));
        QCOMPARE(int(CapAttrU16(again, L"Max_Width", 0)), 1920);

        // A missing file is not cached either.
        QVERIFY(!LoadDeviceConfig(L"Later", tree));
        QVERIFY(writeFile(app.config("Later.xml"), "<Controller/>"));
        QVERIFY(LoadDeviceConfig(L"Later", tree));

        // A shared section outlives the cache it came from: a new start-up
        // forgets the cache (the removed file is gone now), the holder still
        // reads its section.
        const auto shared = SharedControllerConfigSection(L"Good", L"Common");
        QVERIFY(shared);
        QVERIFY(!SharedControllerConfigSection(L"NoSuchModel", L"Common"));
        QVERIFY(!SharedControllerConfigSection(L"Good", L"NoSuchSection"));
        QVERIFY(InitDeviceCatalog(w(app.path())));
        // Good.xml was removed earlier, so once start-up drops the cache neither LoadDeviceConfig
        // nor SharedControllerConfig can find Good, yet the holder taken before still reads 1920.
        QVERIFY(!LoadDeviceConfig(L"Good", tree));
        QVERIFY(!SharedControllerConfig(L"Good"));
        QCOMPARE(int(CapAttrU16(*shared, L"Max_Width", 0)), 1920);
    }

    // LoadDeviceConfig returns the whole document whatever its root, while GetControllerConfig and
    // the section lookups need a Controller root and the named child under it.
    void elementLookups()
    {
        AppFolder app;
        QVERIFY(InitDeviceCatalog(w(app.path())));
        wptree t;
        // Root is not Controller: the file loads (and is cached), the element lookups fail.
        QVERIFY(LoadDeviceConfig(L"NotController", t));
        // The tree from LoadDeviceConfig is the document itself, so its child is the file's Model
        // root element.
        QVERIFY(t.get_child_optional(L"Model"));
        QVERIFY(!GetControllerConfig(L"NotController", t));
        QVERIFY(!GetControllerConfigSection(L"NotController", L"KYR", t));

        QVERIFY(GetControllerConfig(L"NoKyr", t));
        QVERIFY(GetControllerConfigSection(L"NoKyr", L"Common", t));
        QVERIFY(!GetControllerConfigSection(L"NoKyr", L"KYR", t));
        // Type 400 is the catalogue entry naming NoKyr, so the by-type KYR lookup fails just as
        // the lookup by name does.
        QVERIFY(!GetControllerConfigByType(400, g_szDeviceFamily, L"KYR", t));

        // Type 100 resolves to Good, whose KYR section has Range_Win_Count 4 and which also
        // carries a Backend child.
        QVERIFY(GetControllerConfigByType(100, g_szDeviceFamily, L"KYR", t));
        QCOMPARE(int(CapAttrU16(t, L"Range_Win_Count", 0)), 4);
        QVERIFY(GetControllerConfigByType(100, g_szDeviceFamily, L"Backend", t));

        // The entry without a name: no file is consulted, even one called "Unknown".
        QVERIFY(writeFile(app.config("Unknown.xml"), "<Controller><KYR/></Controller>"));
        // Type 200 has no Controller_Name, so the lookup fails without reading a file named after
        // the "Unknown" fallback, and type 0 with an empty family key has no entry at all.
        QVERIFY(!GetControllerConfigByType(200, g_szDeviceFamily, L"KYR", t));
        QVERIFY(!GetControllerConfigByType(0, L"", L"KYR", t));
    }

    // Each row states whether LoadDeviceConfig reads the file, whether GetControllerConfig finds a
    // Controller root, and whether JxKYRDeviceCaps::Load accepts the result; from the rows, Load
    // needs both Common and KYR and a source list that parses.
    void badModelFilesFailCleanly_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("fileLoads");
        QTest::addColumn<bool>("controller");
        QTest::addColumn<bool>("capsLoad");
        QTest::newRow("good") << "Good" << true << true << true;
        QTest::newRow("does not parse") << "Broken" << false << false << false;
        QTest::newRow("missing") << "Missing" << false << false << false;
        QTest::newRow("no KYR") << "NoKyr" << true << true << false;
        QTest::newRow("no Common") << "NoCommon" << true << true << false;
        QTest::newRow("unparsable source list") << "BadList" << true << true << false;
        QTest::newRow("root not Controller") << "NotController" << true << false << false;
        // The name "../DeviceList" must be refused at every step even though a loadable file sits
        // where it points.
        QTest::newRow("name leaving the folder") << "../DeviceList" << false << false << false;
    }
    void badModelFilesFailCleanly()
    {
        QFETCH(QString, model);
        QFETCH(bool, fileLoads);
        QFETCH(bool, controller);
        QFETCH(bool, capsLoad);
        AppFolder app;
        // A valid model file just outside Configuration/ that "../DeviceList" would reach.
        QVERIFY(writeFile(app.dir.path() + "/DeviceList.xml", "<Controller><Common/><KYR/></Controller>"));
        QVERIFY(InitDeviceCatalog(w(app.path())));
        wptree t;
        QCOMPARE(LoadDeviceConfig(w(model), t), fileLoads);
        QCOMPARE(GetControllerConfig(w(model), t), controller);
        // What a connect does: the Controller element (or nothing) into Load.
        JxKYRDeviceCaps caps;
        // Without a Controller element Load receives an empty tree and must return false rather
        // than throw.
        QCOMPARE(caps.Load(controller ? t : wptree(), 0), capsLoad);
        // And what a controller built from a file does: never throws.
        JxKYRDeviceCaps byName(w(model), -1);
        Q_UNUSED(byName);
    }

    // From the rows, a valid name is non-empty, uses only ASCII letters, digits, blank, "_", "."
    // and "-", and contains no "..", while slashes, backslashes, colons, control characters, NUL
    // and non-ASCII text are all refused.
    void modelNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Good" << true;
        QTest::newRow("shipped style") << "KYR-T32" << true;
        QTest::newRow("every allowed kind") << "a Z_0.9-x" << true;
        // A lone dot passes because it holds no pair of dots, while every name with ".." anywhere
        // is refused.
        QTest::newRow("single dot") << "." << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("parent path") << "../x" << false;
        QTest::newRow("dots inside") << "a..b" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("newline") << "Good\n" << false;
        // The NUL sits inside the string, so a check that stopped at the first NUL would see only
        // "Good"; the row requires the whole name to be refused.
        QTest::newRow("NUL") << QString("Good") + QChar(0) + "x" << false;
        QTest::newRow("non-ASCII") << QString::fromUtf8("型号") << false;
        QTest::newRow("colon") << "a:b" << false;
    }
    // Every refused name must also fail LoadDeviceConfig after a good start-up, so no refused name
    // ever reaches the file system as a model file.
    void modelNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(IsValidModelName(w(name)), valid);
        if (!valid) {
            AppFolder app;
            QVERIFY(InitDeviceCatalog(w(app.path())));
            wptree t;
            QVERIFY(!LoadDeviceConfig(w(name), t));
        }
    }

    // The catalogue's type 600 entry carries an escaping name: GetControllerName returns it
    // unchanged, but the by-type config lookup still refuses it although a loadable file is
    // planted at its target.
    void escapingNameInTheCatalogue()
    {
        AppFolder app;
        QVERIFY(writeFile(app.dir.path() + "/DeviceList.xml", "<Controller><KYR/></Controller>"));
        QVERIFY(InitDeviceCatalog(w(app.path())));
        QCOMPARE(q(GetControllerName(600, g_szDeviceFamily)), QString("../DeviceList"));
        wptree t;
        QVERIFY(!GetControllerConfigByType(600, g_szDeviceFamily, L"KYR", t));
    }

    // Three threads share the catalogue and cache, each mixing cached reads of Good and NoKyr with
    // failing loads of Broken; any wrong answer increments the atomic counter, which must stay 0.
    // The seeds shift each thread's alternation so the threads hit different models at the same
    // step.
    void concurrentLookups()
    {
        AppFolder app;
        QVERIFY(InitDeviceCatalog(w(app.path())));
        std::atomic<int> failures{0};
        auto worker = [&](int seed) {
            for (int i = 0; i < 200; ++i) {
                wptree t;
                if (!GetControllerConfigSection((i + seed) % 2 ? L"Good" : L"NoKyr", L"Common", t))
                    ++failures;
                if (GetControllerName(100, g_szDeviceFamily) != L"Good")
                    ++failures;
                if (LoadDeviceConfig(L"Broken", t))
                    ++failures;
            }
        };
        // Every thread is joined before the counter is read, so every increment is counted.
        std::thread a(worker, 0), b(worker, 1), c(worker, 2);
        a.join();
        b.join();
        c.join();
        QCOMPARE(failures.load(), 0);
    }

    // The shipped folder: every catalogue entry names a model file that loads
    // cleanly and keeps to what its protocol family can address.
    void shippedConfiguration()
    {
        // sourcePath("") is the source tree root, so this start-up reads the shipped
        // Configuration/ folder rather than the fixtures.
        QVERIFY(InitDeviceCatalog(w(QString::fromStdString(testsupport::sourcePath("")))));
        auto family = g_ptDeviceList.get_child_optional(L"Device_List.jxkyr");
        QVERIFY(family);

        std::set<std::wstring> named;
        std::set<uint16_t> types;
        int models = 0;
        for (const auto &e : *family) {
            // Boost property_tree keeps XML attributes and comments under keys starting with "<",
            // such as "<xmlattr>", so only the remaining children are device entries.
            if (e.first.empty() || e.first[0] == L'<')
                continue;
            ++models;
            const uint16_t type = CapAttrU16(e.second, L"Controller_Type", 0);
            const uint16_t proto = CapAttrU16(e.second, L"KYR_Protocol", 0xFFFF);
            const std::wstring name = e.second.get<std::wstring>(L"<xmlattr>.Controller_Name", L"Unknown");
            const QString what = q(name);
            // Each type must be non-zero and used once, and each name a valid model name used
            // once, so lookups by type or by name are unambiguous.
            QVERIFY2(type != 0 && types.insert(type).second, qPrintable(what + ": type 0 or used twice"));
            QVERIFY2(IsValidModelName(name) && named.insert(name).second, qPrintable(what));
            // Shipped entries may only use protocol values 2, 3 or 4.
            QVERIFY2(proto == 2 || proto == 3 || proto == 4, qPrintable(what));
            QCOMPARE(GetControllerName(type, g_szDeviceFamily), name);

            wptree controller;
            QVERIFY2(GetControllerConfig(name, controller), qPrintable(what + ": no model file"));
            // Load must accept the Controller element both with variant 0 and with 0xFFFF.
            for (uint16_t variant : {uint16_t(0), uint16_t(0xFFFF)}) {
                JxKYRDeviceCaps caps;
                QVERIFY2(caps.Load(controller, variant), qPrintable(what + ": does not load"));
            }
            JxKYRDeviceCaps caps;
            QVERIFY(caps.Load(controller, 0));
            // A caps object built from the model name must read the same source list as one loaded
            // from the Controller element.
            JxKYRDeviceCaps byName(name, -1);
            QCOMPARE(byName.Range_Source_List, caps.Range_Source_List);

            // The model file agrees with the catalogue.
            QCOMPARE(int(controller.get<uint16_t>(L"Common.Controller_Type", 0)), int(type));
            int32_t fileProto = -1;
            QVERIFY(CapAttrInt(controller.get_child(L"KYR"), L"KYR_Protocol", fileProto));
            QCOMPARE(fileProto, int32_t(proto));

            // Limits consistent in themselves.
            QVERIFY2(!caps.Range_Source_List.empty(), qPrintable(what));
            // Each input type must lie within the source-type table; KYR_SOURCE_TYPE_COUNT itself
            // is still accepted.
            for (uint16_t t : caps.Range_Source_List)
                QVERIFY2(t <= KYR_SOURCE_TYPE_COUNT, qPrintable(what + ": undefined input type"));
            QVERIFY(caps.Range_LED_W_Min <= caps.Max_Width && caps.Range_LED_H_Min <= caps.Max_Height);
            QVERIFY(caps.Range_Win_W_Min <= caps.Range_Win_W_Max && caps.Range_Win_H_Min <= caps.Range_Win_H_Max);
            QVERIFY(caps.Range_Win_W_Max <= caps.Max_Width && caps.Range_Win_H_Max <= caps.Max_Height);
            QVERIFY(caps.Range_LED_OutCount >= 1 && caps.Range_LED_OutCount <= 16);
            QVERIFY(caps.Range_Win_Count >= 1 && caps.Range_Win_Count <= 16);
            QVERIFY(caps.Range_User_Count <= 64);
            // A model without LCD must report LCD language type 0.
            if (!caps.Enable_LCD)
                QCOMPARE(int(caps.Range_LCD_LanType), 0);

            // The fourth family's register map: 8 output rectangles, 16 window
            // records, 64 crop entries, 80 source slots (40 input-type bytes
            // are reported), 80 user-mode slots.
            if (proto == 4) {
                QVERIFY2(caps.Range_LED_OutCount <= 8, qPrintable(what));
                QVERIFY2(caps.Range_Win_Count <= 16, qPrintable(what));
                QVERIFY2(caps.Range_Crop_Count <= 64, qPrintable(what));
                QVERIFY2(caps.Range_Source_List.size() <= 40, qPrintable(what));
                QVERIFY2(caps.Range_User_Count <= 80, qPrintable(what));
            }

            // Splice ranges that the capability readers divide by.
            const wptree &kyr = controller.get_child(L"KYR");
            // Each KYR_Splic record needs a positive minimum LED width below Max_Width and a
            // positive height step, with missing attributes falling back to the caps' own minimum
            // and to 1; its Splic_Type must share a bit with the model's Range_Splic_Type.
            if (auto splic = kyr.get_child_optional(L"KYR_Splic_List")) {
                for (const auto &r : *splic) {
                    if (r.first != L"KYR_Splic")
                        continue;
                    QVERIFY(CapAttrU16(r.second, L"Splic_LED_W_Min", caps.Range_LED_W_Min) > 0);
                    QVERIFY(CapAttrU16(r.second, L"Splic_LED_W_Min", caps.Range_LED_W_Min) < caps.Max_Width);
                    QVERIFY(CapAttrU16(r.second, L"Splic_LED_H_Increment", 1) > 0);
                    QVERIFY((CapAttrU16(r.second, L"Splic_Type", 0) & caps.Range_Splic_Type) != 0);
                }
            }
            // Transmitter cards: a Backend for the catalogue's FPGA type.
            if (CapAttrU16(kyr, L"Enable_TXC", 0) != 0) {
                const uint16_t fpga = CapAttrU16(e.second, L"FPGA_Type", 0);
                bool backend = false;
                // Each Backend whose FPGA_Type matches overwrites the flag, so the last matching
                // Backend decides whether an FPGA_List is present.
                for (const auto &b : controller) {
                    if (b.first == L"Backend" && CapAttrU16(b.second, L"FPGA_Type", 0) == fpga)
                        backend = b.second.get_child_optional(L"FPGA_List").has_value();
                }
                QVERIFY2(backend, qPrintable(what + ": no Backend with an FPGA_List"));
            }
        }
        // At least four shipped models must have been checked.
        QVERIFY(models >= 4);

        // Every model file in the folder is named by the catalogue.
        const QDir dir(QString::fromStdString(testsupport::sourcePath("Configuration")));
        // The reverse check: every model file other than DeviceList.xml must be named by the
        // catalogue, by its name without the extension, e.g. "KYR-T32.xml" as "KYR-T32".
        for (const QString &f : dir.entryList({"*.xml"}, QDir::Files)) {
            if (f == "DeviceList.xml")
                continue;
            QVERIFY2(named.count(w(QFileInfo(f).completeBaseName())), qPrintable(f + " is not in the catalogue"));
        }
    }

    // Spot-checks values of the shipped main model, catalogued as type 27730, and of the small
    // KYR-T12 model.
    void shippedMainModel()
    {
        QVERIFY(InitDeviceCatalog(w(QString::fromStdString(testsupport::sourcePath("")))));
        QCOMPARE(q(GetControllerName(27730, g_szDeviceFamily)), QString("KYR-T32"));
        wptree entry;
        QVERIFY(FindDeviceEntry(27730, g_szDeviceFamily, entry));
        QCOMPARE(int(CapAttrU16(entry, L"KYR_Protocol", 0)), 4);

        wptree controller, kyr;
        QVERIFY(GetControllerConfig(L"KYR-T32", controller));
        QVERIFY(GetControllerConfigByType(27730, g_szDeviceFamily, L"KYR", kyr));
        JxKYRDeviceCaps caps;
        QVERIFY(caps.Load(controller, 0));
        QVERIFY(caps.Enable_FunRAM && caps.Enable_LCD);
        std::vector<uint16_t> langs;
        caps.GetLcdLanguages(langs);
        QCOMPARE(langs, (std::vector<uint16_t>{0, 1, 2, 3}));
        QCOMPARE(int(caps.Range_WinMode_Type), 7);
        QVERIFY(caps.Range_OCH_Count > 0 && caps.Range_Channel_Count > 0);
        QCOMPARE(int(caps.Range_LED_OutCount), 2);
        // Bar code only on variants with bit 3.
        const uint16_t barCode = CapAttrU16(kyr, L"Enable_BarCode", 0);
        QVERIFY(CheckEnableCode(barCode, 0x08));
        QVERIFY(!CheckEnableCode(barCode, 0x00));
        QCOMPARE(int(CapAttrU16(kyr, L"Range_Splic_List_Type", 0)), 1);
        QVERIFY(kyr.get_child_optional(L"KYR_EDID_List.KYR_EDID.KYR_EDID_Level_List.KYR_EDID_Level"));
        QCOMPARE(q(kyr.get<std::wstring>(L"LOGO_FileType_List")), QString("png"));
        QCOMPARE(int(CapAttrU16(kyr, L"Range_LOGO_Image_W", 0)), 320);
        QCOMPARE(int(CapAttrU16(kyr, L"Range_LOGO_Image_H", 0)), 240);
        // The VGA X minimum is read as signed and must be negative.
        QVERIFY(CapAttrS16(kyr, L"Range_VGA_X_Min", 0) < 0);

        // The small fourth-family model.
        JxKYRDeviceCaps small;
        // The controller tree is reused and now holds the small model, loaded with variant 0xFFFF.
        QVERIFY(GetControllerConfig(L"KYR-T12", controller));
        QVERIFY(small.Load(controller, 0xFFFF));
        QCOMPARE(int(small.Range_LED_OutCount), 1);
        QCOMPARE(int(small.Range_WinMode_Type), 1);
        QVERIFY(!small.Enable_LCD && !small.Enable_FunRAM);
    }
};

QTEST_GUILESS_MAIN(DeviceListTest)
#include "devicelist_test.moc"
