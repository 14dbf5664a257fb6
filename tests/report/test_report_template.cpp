/*
 * Checks that report templates survive being written to XML and read back unchanged, and that
 * malformed input is refused with a ReportError whose message names the problem. sample() builds
 * one template with several band kinds and object types, fractional millimetre sizes, non-Latin-1
 * text, XML-special characters and binary picture data, so one round trip covers escaping,
 * encoding and number formatting together. The data-driven refusal test pairs each bad document
 * with a fragment its error message must contain. Other tests check that unknown elements and
 * meaningless colour names are tolerated, and that load and save throw on missing or unwritable
 * paths.
 */
#include "report/report_template.h"

#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// Values are chosen to be awkward for a text format: fractions such as 12.25 and 40.125 must keep
// every digit, and 4.999 must not be rounded to 5.
ReportTemplate sample()
{
    ReportTemplate t;
    t.page.widthMm = 148.5;
    t.page.heightMm = 210;
    t.page.leftMm = 12.25;

    Band head;
    head.type = BandType::Header;
    head.heightMm = 40.125;
    head.dataSet = QStringLiteral("FRU");
    ReportObject title;
    title.name = QStringLiteral("Unvan");
    title.geometry = QRectF(0.1, 0.2, 80.3, 6.7);
    // Double quotes inside a field reference plus non-Latin-1 letters: the quotes must be escaped
    // and the letters kept exactly.
    title.text = QStringLiteral("Sayın [FRU.\"UNVANI\"] — İğdır Şişli Çağlayan");
    // Every boolean of the font is set, so a flag dropped on save shows up as a difference after
    // loading.
    title.font = FontSpec { QStringLiteral("DejaVu Serif"), 11.5, true, true, true };
    title.alignment = Qt::AlignRight | Qt::AlignBottom;
    title.wordWrap = true;
    // The frame flags mix true and false, so two flags written in each other's place would not
    // compare equal.
    title.frame = FrameSpec { true, false, true, true, 0.35 };
    title.color = QColor(10, 20, 30);
    title.fill = QColor(250, 240, 230);
    head.objects.append(title);
    // This object has no name set, so an unset name must also survive the round trip.
    ReportObject total;
    total.geometry = QRectF(90, 0, 40, 5);
    total.text = QStringLiteral("[SUM(FRA.\"TUTAR\")]");
    total.formatKind = FormatKind::Number;
    total.format = QStringLiteral("#,##0.00");
    head.objects.append(total);
    ReportObject line;
    line.type = ObjectType::Line;
    // A zero height is a valid line geometry and must be kept as zero.
    line.geometry = QRectF(0, 39, 130, 0);
    line.lineWidthMm = 0.5;
    head.objects.append(line);
    ReportObject rect;
    rect.type = ObjectType::Rect;
    rect.geometry = QRectF(1, 1, 2, 3);
    rect.fill = Qt::gray;
    // A zero line width is stored as a value of its own and must not be replaced on load.
    rect.lineWidthMm = 0;
    head.objects.append(rect);
    ReportObject picture;
    picture.type = ObjectType::Picture;
    picture.geometry = QRectF(100, 10, 20, 20);
    // The explicit length makes QByteArray take all 36 bytes by count, control and high bytes
    // included, instead of stopping at a terminator.
    picture.picture = QByteArray("\x89PNG\r\n\x1a\n fake bytes kept as they are", 36);
    head.objects.append(picture);
    t.bands.append(head);

    Band footer;
    footer.type = BandType::PageFooter;
    footer.heightMm = 8;
    footer.onFirstPage = false;
    footer.onLastPage = false;
    ReportObject page;
    page.geometry = QRectF(0, 0, 50, 5);
    // Angle brackets, an ampersand and double quotes in element text exercise XML escaping.
    page.text = QStringLiteral("Sayfa [PAGE] / [PAGES] <&> \"tırnak\"");
    page.formatKind = FormatKind::Date;
    page.format = QStringLiteral("dd.mm.yyyy");
    footer.objects.append(page);
    t.bands.append(footer);

    Band detail;
    detail.type = BandType::Detail;
    detail.dataSet = QStringLiteral("FRA");
    detail.heightMm = 4.999;
    t.bands.append(detail);
    return t;
}

} // namespace

class TestReportTemplate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Objects are compared one by one before the whole template, so a failure names the band and
    // object that differ; the last comparison requires a second save to give the same bytes as the
    // first.
    void saveLoadSaveIsStable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Fatura_Text.fr3"));
        const ReportTemplate t = sample();
        t.save(path);
        const ReportTemplate back = ReportTemplate::load(path);
        QCOMPARE(back.page, t.page);
        QCOMPARE(back.bands.size(), t.bands.size());
        for (int i = 0; i < t.bands.size(); ++i)
            for (int j = 0; j < t.bands[i].objects.size(); ++j)
                QVERIFY2(back.bands[i].objects[j] == t.bands[i].objects[j],
                    qPrintable(QStringLiteral("band %1 object %2").arg(i).arg(j)));
        QVERIFY(back == t);
        QCOMPARE(back.toXml(), t.toXml());
    }

    void fileIsUtf8WithVersionAndMillimetres()
    {
        // QByteArray::contains with a UTF-8 literal passes only if the text is stored as raw UTF-8
        // rather than as character references.
        const QByteArray xml = sample().toXml();
        QVERIFY(xml.contains("<report version=\"1\" units=\"mm\">"));
        QVERIFY(xml.contains("İğdır Şişli Çağlayan"));
        // 0.1 must appear in its shortest form, not with the full digits of a double.
        QVERIFY(xml.contains("x=\"0.1\""));
        QVERIFY(xml.contains("height=\"40.125\""));
    }

    void dataSetNamesInFirstUseOrder()
    {
        // Only the header and detail bands name a data set, and the expected list follows band
        // order, FRU before FRA.
        QCOMPARE(sample().dataSetNames(), (QStringList { QStringLiteral("FRU"), QStringLiteral("FRA") }));
    }

    // Each row pairs a malformed document with a fragment the error message must contain, so a row
    // also fails when the file is refused for the wrong reason.
    void badFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("not xml") << QByteArray("bu bir rapor değil") << QStringLiteral("okunamadı");
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><rapor version=\"1\"/>")
                                    << QStringLiteral("\"report\"");
        QTest::newRow("no version") << QByteArray("<report/>") << QStringLiteral("sürümü yok");
        QTest::newRow("newer version") << QByteArray("<report version=\"9\"/>") << QStringLiteral("sürüm 9");
        QTest::newRow("unknown band") << QByteArray(
            "<report version=\"1\"><band type=\"kenar\" height=\"5\"/></report>")
                                      << QStringLiteral("kenar");
        QTest::newRow("bad number") << QByteArray(
            "<report version=\"1\"><band type=\"detail\" height=\"beş\"/></report>")
                                    << QStringLiteral("beş");
        QTest::newRow("negative band") << QByteArray(
            "<report version=\"1\"><band type=\"detail\" height=\"-1\"/></report>")
                                       << QStringLiteral("eksi");
        // Left and right margins of 10 add up to the whole width of 20, leaving no printable
        // width, and this must already be refused.
        QTest::newRow("margins eat page")
            << QByteArray("<report version=\"1\"><page width=\"20\" left=\"10\" right=\"10\"/></report>")
            << QStringLiteral("Sayfa ölçüleri");
        // nan and inf are accepted by common number conversions, so they must be rejected
        // separately as not finite.
        QTest::newRow("not a finite number")
            << QByteArray("<report version=\"1\"><page top=\"nan\"/></report>") << QStringLiteral("nan");
        QTest::newRow("infinite band") << QByteArray(
            "<report version=\"1\"><band type=\"detail\" height=\"inf\"/></report>")
                                       << QStringLiteral("inf");
        // The unclosed band element is only found at the end of input.
        QTest::newRow("truncated") << QByteArray("<report version=\"1\"><band type=\"detail\" height=\"5\">")
                                   << QStringLiteral("satır");
    }

    void badFilesAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, fragment);
        // fromXml returning normally fails the row; a ReportError passes only if its message
        // contains the row's fragment.
        try {
            ReportTemplate::fromXml(xml);
            QFAIL("a bad file was read");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
        }
    }

    void unknownElementsAreSkipped()
    {
        // Unknown elements are skipped together with their children at the top level, inside a
        // band and inside a text object after its content, and the known parts around them are
        // still read.
        const ReportTemplate t = ReportTemplate::fromXml(
            "<report version=\"1\"><extra a=\"1\"><x/></extra><band type=\"summary\" height=\"7\"><note/>"
            "<text x=\"1\" y=\"2\" w=\"3\" h=\"4\"><content>A</content><later/></text></band></report>");
        QCOMPARE(t.bands.size(), 1);
        QCOMPARE(t.bands[0].type, BandType::Summary);
        QCOMPARE(t.bands[0].objects.size(), 1);
        QCOMPARE(t.bands[0].objects[0].text, QStringLiteral("A"));
        QCOMPARE(t.bands[0].objects[0].geometry, QRectF(1, 2, 3, 4));
    }

    void colourNamesThatMeanNothingKeepTheDefault()
    {
        const ReportTemplate t = ReportTemplate::fromXml(
            "<report version=\"1\"><band type=\"summary\" height=\"7\">"
            "<text x=\"1\" y=\"2\" w=\"3\" h=\"4\" color=\"gökkuşağı\" fill=\"yok\"><content>A</content></text>"
            "</band></report>");
        // An unreadable colour name leaves the colour black and the fill invalid instead of
        // raising an error.
        QCOMPARE(t.bands[0].objects[0].color, QColor(Qt::black));
        QVERIFY(!t.bands[0].objects[0].fill.isValid());
        // Stable from the first save on.
        const ReportTemplate again = ReportTemplate::fromXml(t.toXml());
        // The defaults chosen on the first load must give the same template and the same bytes
        // when read back again.
        QVERIFY(again == t);
        QCOMPARE(again.toXml(), t.toXml());
    }

    void missingAndUnwritableFiles()
    {
        QTemporaryDir dir;
        // A missing file throws instead of giving an empty template.
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportTemplate::load(dir.filePath(QStringLiteral("yok.fr3"))));
        // Saving into a folder that does not exist throws; the folders are not created.
        QVERIFY_THROWS_EXCEPTION(ReportError, sample().save(dir.filePath(QStringLiteral("yok/klasör/a.fr3"))));
    }
};

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "test_report_template.moc"
