#include "data/official_unit_codes.h"
#include "edocument/unit_codes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The official unit codes: read at run time out of the rules' code list shipped unchanged, a
// code held to it with small Latin letters taken as capitals and nothing else forgiven, in the
// Turkish locale and in C alike.
class TestUnitCodes : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static std::optional<OfficialUnitCodes> readFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return OfficialUnitCodes::read(file);
    }

    static QByteArray published()
    {
        QFile file(QStringLiteral(KORVAN_SCHEMATRON "/UBL-TR_Codelist.xml"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void codesAreHeldToTheList_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("official"); // empty: refused
        QTest::newRow("C62") << "C62"
                             << "C62";
        QTest::newRow("KGM") << "KGM"
                             << "KGM";
        QTest::newRow("LTR") << "LTR"
                             << "LTR";
        QTest::newRow("small letters") << "kgm"
                                       << "KGM";
        QTest::newRow("mixed letters") << "Ltr"
                                       << "LTR";
        // A Turkish reader's "i" is a Latin i here: NIU, never NİU.
        QTest::newRow("small i") << "niu"
                                 << "NIU";
        // Upper-cased by Unicode the dotless ı would become I and pass as NIU.
        QTest::newRow("dotless ı") << "nıu"
                                   << "";
        QTest::newRow("dotted İ") << "NİU"
                                  << "";
        QTest::newRow("Turkish letters") << "kğm"
                                         << "";
        QTest::newRow("unknown") << "XYZ"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank inside") << "C 62"
                                      << "";
        QTest::newRow("blanks around") << " KGM"
                                       << "";
        // The list's own separator is no code.
        QTest::newRow("comma") << ","
                               << "";
        QTest::newRow("two codes") << "C62,KGM"
                                   << "";
    }
    void codesAreHeldToTheList()
    {
        QFETCH(QString, code);
        QFETCH(QString, official);
        QCOMPARE(UnitCodes::isOfficial(code), !official.isEmpty());
        QCOMPARE(UnitCodes::officialForm(code).value_or(QString()), official);
    }

    // The program's list is the one of the rules the written documents are checked against.
    void theShippedListIsThePublishedOne()
    {
        const auto expected = readFile(QStringLiteral(KORVAN_SCHEMATRON "/UBL-TR_Codelist.xml"));
        QVERIFY(expected);
        QVERIFY(expected->codes().size() > 2000);
        QCOMPARE(OfficialUnitCodes::shipped().codes(), expected->codes());
    }

    // A newer rules file goes in as published (its line ends too) and its list is the one
    // read; a file without the list gives none.
    void aRulesFileIsReadAsPublished_data()
    {
        QTest::addColumn<QByteArray>("list"); // what replaces the published UnitCodeList value
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<QStringList>("codes"); // empty: no list read
        QTest::newRow("newer list") << QByteArray("',C62,KGM,NEW,'") << QByteArray("\n")
                                    << QStringList { "C62", "KGM", "NEW" };
        QTest::newRow("CRLF") << QByteArray("',C62,KGM,NEW,'") << QByteArray("\r\n")
                              << QStringList { "C62", "KGM", "NEW" };
        QTest::newRow("empty list") << QByteArray("',,'") << QByteArray("\n") << QStringList {};
        QTest::newRow("no list") << QByteArray() << QByteArray("\n") << QStringList {};
    }
    void aRulesFileIsReadAsPublished()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, lineEnd);
        QFETCH(QStringList, codes);
        QByteArray rules = published();
        const qsizetype start = rules.indexOf("<sch:let name=\"UnitCodeList\"");
        QVERIFY(start >= 0);
        const qsizetype end = rules.indexOf("/>", start) + 2;
        rules.replace(start, end - start,
            list.isEmpty() ? QByteArray() : QByteArray("<sch:let name=\"UnitCodeList\" value =\"") + list + "\"/>");
        rules.replace("\r\n", "\n").replace("\n", lineEnd);
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rules);
        file.close();
        const auto read = readFile(path);
        QCOMPARE(read.has_value(), !codes.isEmpty());
        if (!read)
            return;
        QCOMPARE(read->codes(), QSet<QString>(codes.cbegin(), codes.cend()));
        QCOMPARE(read->officialForm(QStringLiteral("new")).value_or(QString()), QStringLiteral("NEW"));
        QVERIFY(!read->contains(QStringLiteral("LTR")));
    }

    void aFileThatIsNoXmlGivesNoList()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<sch:schema><sch:let name=\"UnitCodeList\"");
        file.close();
        QVERIFY(!readFile(path));
    }
};

QTEST_GUILESS_MAIN(TestUnitCodes)
#include "test_unit_codes.moc"
