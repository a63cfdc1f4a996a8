// How sources and crops are named to the operator.
#include "JxCore/Records/JxKYRParameter.h"
#include "ui/texts/SourceDisplayName.h"

#include <QtTest>

namespace {

// "2,8,1" with optional custom names "2:Cam" -> a mode record whose sources
// have ids 0, 1, 2 ...
JxKYRModeParas MakeMode(const QStringList &sources)
{
    // Builds a bare mode record from a compact list, so each test row can state its sources in one
    // short string.
    JxKYRModeParas mode;
    // Both lists are emptied so the record holds only the sources built below and no crops.
    mode.m_vecSource.clear();
    mode.m_vecCrop.clear();
    // Ids count up from 0 in list order, so a source's id equals its position; the id lookups in
    // singleLookupMatchesTheList rely on that.
    uint16_t id = 0;
    for (const QString &entry : sources) {
        // "2:Cam" splits into "2" and "Cam"; an entry without a colon gives one part and so no
        // custom name.
        const QStringList parts = entry.split(QLatin1Char(':'));
        // The number before the colon becomes the source type, so "8" makes a type-8 source.
        auto source = std::make_unique<JxKYRSource>(id++, static_cast<uint16_t>(parts.at(0).toUInt()));
        if (parts.size() > 1)
            source->Source_CustName = parts.at(1).toStdWString();
        mode.m_vecSource.push_back(std::move(source));
    }
    return mode;
}

} // namespace

// Registering the enum lets SourceNameRule be a column type in the data table below.
Q_DECLARE_METATYPE(SourceNameRule)

class SourceNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void singleLookupMatchesTheList();
    void crops();
};

void SourceNamesTest::names_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<SourceNameRule>("rule");
    QTest::addColumn<QStringList>("names");
    const auto standard = SourceNameRule::Standard;
    const auto customFirst = SourceNameRule::CustomNameFirst;
    const auto inGroups = SourceNameRule::CustomNameInGroupsOnly;

    // Types 2 and 8 share the HDMI group and are numbered HDMI1, HDMI2 in list order; type 1 is
    // the only DP and gets no number.
    QTest::newRow("2, 8 and 9 are one HDMI group; DP alone has no number")
        << QStringList{"2", "8", "1"} << standard << QStringList{"HDMI1", "HDMI2", "DP"};
    // The named source keeps its place in the count, so the unnamed type-8 source after it is
    // still HDMI2, not HDMI1.
    QTest::newRow("a named source still counts in its group")
        << QStringList{"2:Camera", "8", "1"} << standard << QStringList{"Camera", "HDMI2", "DP"};
    QTest::newRow("a single VGA has no number") << QStringList{"4"} << standard << QStringList{"VGA"};
    QTest::newRow("every group") << QStringList{"1", "3", "4", "5", "6", "7", "9"} << standard
                                 << QStringList{"DP", "DVI", "VGA", "CV", "EXT", "USB", "HDMI"};
    // Each group keeps its own counter: the two type-3 entries become DVI1 and DVI2 while the
    // three type-5 entries between and after them become CV1 to CV3.
    QTest::newRow("numbers run per group, in list order")
        << QStringList{"3", "5", "3", "5", "5"} << standard << QStringList{"DVI1", "CV1", "DVI2", "CV2", "CV3"};
    QTest::newRow("type 0 is None, named or not")
        << QStringList{"0", "0:Name"} << standard << QStringList{"None", "None"};
    QTest::newRow("type above 9: its custom name or nothing")
        << QStringList{"10", "12:Aux"} << standard << QStringList{"", "Aux"};
    // Under CustomNameFirst a custom name beats even None, and the unnamed type-2 source is HDMI2
    // because the named one before it was counted.
    QTest::newRow("custom name first names type 0 too")
        << QStringList{"0:Spare", "0", "2:Cam", "2"} << customFirst << QStringList{"Spare", "None", "Cam", "HDMI2"};
    // Under CustomNameInGroupsOnly the HDMI-group names Cam and Deck are kept, the single VGA and
    // the type-0 source ignore theirs, and a type above 9 still shows its custom name or nothing.
    QTest::newRow("custom name only in shared groups")
        << QStringList{"2:Cam", "8:Deck", "4:Projector", "0:Spare", "11:Aux", "11"} << inGroups
        << QStringList{"Cam", "Deck", "VGA", "None", "Aux", ""};
    QTest::newRow("empty list") << QStringList{} << standard << QStringList{};
}

void SourceNamesTest::names()
{
    QFETCH(QStringList, sources);
    QFETCH(SourceNameRule, rule);
    QFETCH(QStringList, names);
    const JxKYRModeParas mode = MakeMode(sources);
    // The rule is passed explicitly here, unlike the lookups in singleLookupMatchesTheList, which
    // use the default.
    QCOMPARE(SourceDisplayNames(mode.m_vecSource, rule), names);
}

void SourceNamesTest::singleLookupMatchesTheList()
{
    const JxKYRModeParas mode = MakeMode({"2", "1", "8", "1:Stage"});
    const QStringList all = SourceDisplayNames(mode.m_vecSource);
    // Naming one position must give the same text as that position in the whole list, group
    // numbering included.
    for (std::size_t p = 0; p < mode.m_vecSource.size(); ++p)
        QCOMPARE(SourceDisplayName(mode.m_vecSource, p), all.at(static_cast<int>(p)));
    // Position 4 is one past the last of the four sources and yields an empty string.
    QCOMPARE(SourceDisplayName(mode.m_vecSource, 4), QString());
    // Id 2 is the type-8 source; the type-2 source before it makes it HDMI2.
    QCOMPARE(SourceDisplayNameById(mode, 2), QStringLiteral("HDMI2"));
    // No source has id 9, so the lookup by id yields an empty string.
    QCOMPARE(SourceDisplayNameById(mode, 9), QString());
}

void SourceNamesTest::crops()
{
    JxKYRModeParas mode = MakeMode({"2", "4", "4"});
    // The expected names show the first constructor argument plus one as the crop number and the
    // second as the id of the cropped source.
    const JxKYRCrop first(0, 0, 0, 0, 640, 480, true, L"");
    // Source 0 is the only HDMI-group source, so its name carries no number: "HDMI crop 1".
    QCOMPARE(DefaultCropName(first, mode), QStringLiteral("HDMI crop 1"));
    // A crop with an empty name of its own shows its default name.
    QCOMPARE(CropDisplayName(first, mode), QStringLiteral("HDMI crop 1"));

    const JxKYRCrop third(2, 2, 0, 0, 640, 480, true, L"");
    // Crop 2 of source 2, the second VGA, reads "VGA2 crop 3".
    QCOMPARE(CropDisplayName(third, mode), QStringLiteral("VGA2 crop 3"));

    const JxKYRCrop named(1, 0, 0, 0, 640, 480, true, L"左半屏");
    // A crop's own name replaces the default text entirely.
    QCOMPARE(CropDisplayName(named, mode), QStringLiteral("左半屏"));

    mode.m_vecSource[0]->Source_CustName = L"Cam";
    // The default crop name follows the source's custom name once one is set.
    QCOMPARE(DefaultCropName(first, mode), QStringLiteral("Cam crop 1"));
    // Crop number 65535 reads as 65536, so adding one does not wrap at 16 bits.
    QCOMPARE(DefaultCropName(QStringLiteral("DP"), 65535), QStringLiteral("DP crop 65536"));
}

// No QApplication is created, which is enough because only text functions are called.
QTEST_APPLESS_MAIN(SourceNamesTest)
#include "sourcenames_test.moc"
