/*
 * Tests CompanyDetails, which reads and saves a company's details as one unit across two
 * databases: the FIRMA_TANIM row in the directory database and the logo in the company's own
 * FIRMA_LOGO table. It also tests CompanyLogo, which turns a PNG or JPEG file into stored PNG
 * bytes. init() opens a fresh directory database and company database and inserts company row 7.
 * The helpers directoryRow and storedLogo read through their own connections, so they see only
 * what was committed. The failure tests check that a refusal on either side leaves both databases
 * unchanged.
 */
#include "data/company_details.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/test_databases.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>

namespace {

// Matches the ID of the row init() inserts; 99 is used below as an ID with no row.
constexpr int kCompanyId = 7;

// Builds an image whose pixel colours vary with x and y and encodes it in the given Qt format;
// e.g. pixel (1,2) gets red (7+26)%256=33, green 2, blue 7.
QByteArray picture(int width, int height, const char* format)
{
    // A pattern rather than one colour, so the picture does not shrink to nothing in a file.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x + 3 * y) % 256));
    // The buffer writes into bytes, so bytes holds the encoded file once save returns.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Fills every field listed by CompanyDetails::fields() through its member pointer with its column
// name plus Turkish letters. Each value is cut to the field's maxLength, or to 100 when maxLength
// is 0 or less, so it fits its column and exercises non-ASCII storage.
CompanyDetails fullDetails()
{
    CompanyDetails d;
    for (const CompanyDetails::Field& f : CompanyDetails::fields())
        d.*f.member = QStringLiteral("%1 ŞĞÜİıöç").arg(f.columnName()).left(f.maxLength > 0 ? f.maxLength : 100);
    // Set after the loop, these overwrite whatever the loop gave: a ten-digit number, and a
    // two-line note that checks a line break survives the save.
    d.vergiNo = QStringLiteral("1234567890");
    d.notlar = QStringLiteral("Birinci satır\nİkinci satır");
    // A 40x20 PNG, small enough to keep its size; the round-trip test checks that 40x20 comes
    // back.
    d.logo = CompanyLogo::fromData(picture(40, 20, "PNG"));
    return d;
}

} // namespace

// The company's details as one unit over the directory and the company's own database.
class TestCompanyDetails : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    // These stay open for the whole test; the helpers below open their own connections to read
    // what was committed.
    std::unique_ptr<Connection> m_directory;
    std::unique_ptr<Connection> m_company;

    // Joins every column of row 7 as text with '|'. It returns an empty string when the row is
    // missing, since hasRow guards the loop.
    QString directoryRow() const
    {
        Connection c;
        c.open(m_directory->databaseName());
        Transaction tr(&c);
        Statement s(&c, &tr);
        s.setSql(QStringLiteral("SELECT * FROM FIRMA_TANIM WHERE ID = :ID"));
        s.setParam(QStringLiteral("ID"), kCompanyId);
        s.execute();
        QStringList cells;
        for (int i = 0; s.hasRow() && i < s.columnCount(); ++i)
            cells << s.value(i).toString();
        return cells.join(u'|');
    }
    // Reads LOGO from FIRMA_LOGO through a new connection; the tests treat an empty result as no
    // logo stored.
    QByteArray storedLogo() const
    {
        Connection c;
        c.open(m_company->databaseName());
        Transaction tr(&c);
        return Statement::singleValue(&c, &tr, QStringLiteral("SELECT LOGO FROM FIRMA_LOGO")).toByteArray();
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_directory = std::make_unique<Connection>();
        m_directory->open(m_folder->newDirectoryDatabase());
        m_company = std::make_unique<Connection>();
        m_company->open(m_folder->newCompanyDatabase());
        // The row carries values the details window does not show (code ANA, data folder
        // DATA_ANA), so the tests can check that saves leave them alone.
        m_directory->executeImmediate(QStringLiteral("INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI, DATA_YOL) "
                                                     "VALUES (7, 'ANA', 'Eski Ünvan', 'DATA_ANA')"));
    }
    void cleanup()
    {
        // The connections go before the folder that holds their files.
        m_directory.reset();
        m_company.reset();
        m_folder.reset();
    }

    void aNewCompanyHasItsRowAndNoLogo()
    {
        const CompanyDetails d = CompanyDetails::read(*m_directory, kCompanyId, *m_company);
        QCOMPARE(d.unvani, QStringLiteral("Eski Ünvan"));
        QVERIFY(d.vergiNo.isEmpty());
        QVERIFY(d.logo.isEmpty());
    }

    void everyDetailAndTheLogoComeBackAsSaved()
    {
        const CompanyDetails saved = fullDetails();
        saved.save(*m_directory, kCompanyId, *m_company);
        const CompanyDetails read = CompanyDetails::read(*m_directory, kCompanyId, *m_company);
        for (const CompanyDetails::Field& f : CompanyDetails::fields())
            QCOMPARE(read.*f.member, saved.*f.member);
        QCOMPARE(read.logo, saved.logo);
        QCOMPARE(QImage::fromData(read.logo).size(), QSize(40, 20));
        // The columns the window does not show are left alone.
        QVERIFY(directoryRow().contains(QStringLiteral("|ANA|")));
        QVERIFY(directoryRow().contains(QStringLiteral("|DATA_ANA|")));
        QCOMPARE(storedLogo(), saved.logo);

        // Emptied fields and a removed logo are saved too.
        CompanyDetails cleared = saved;
        cleared.adres2.clear();
        cleared.logo.clear();
        // Saving the cleared copy must write the empty address and drop the stored logo, while the
        // title read back stays as first saved.
        cleared.save(*m_directory, kCompanyId, *m_company);
        const CompanyDetails again = CompanyDetails::read(*m_directory, kCompanyId, *m_company);
        QVERIFY(again.adres2.isEmpty());
        QVERIFY(again.logo.isEmpty());
        QCOMPARE(again.unvani, saved.unvani);
    }

    void theBankRowsAreTheRecordsOwnColumns()
    {
        CompanyDetails d = fullDetails();
        d.bankaAdi = QStringLiteral("Örnek Bankası");
        d.hesapNo = QStringLiteral("TR00 0000");
        d.save(*m_directory, kCompanyId, *m_company);
        Transaction tr(m_directory.get());
        // The bank name and account number live in the directory row's OZEL_ALAN_1 and OZEL_ALAN_4
        // columns; joining them with '/' checks both in one query.
        QCOMPARE(Statement::singleValue(m_directory.get(), &tr,
                     QStringLiteral("SELECT OZEL_ALAN_1 || '/' || OZEL_ALAN_4 FROM FIRMA_TANIM WHERE ID = 7"))
                     .toString(),
            QStringLiteral("Örnek Bankası/TR00 0000"));
        // value() with the column name in lower case returns the same text as bankaAdi.
        QCOMPARE(d.value(QStringLiteral("ozel_alan_1")), d.bankaAdi);
    }

    void aLargePictureIsScaledDownKeepingItsShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("kept");
        // The kept sizes fit a box 400 wide and 200 high, scaled by the smaller ratio: 1600x400 by
        // 1/4 gives 400x100, 300x1200 by 1/6 gives 50x200, and 2000x2000 by 1/10 gives 200x200.
        // Pictures already inside the box are unchanged.
        QTest::newRow("wide png") << QSize(1600, 400) << QByteArray("PNG") << QSize(400, 100);
        QTest::newRow("tall jpeg") << QSize(300, 1200) << QByteArray("JPEG") << QSize(50, 200);
        QTest::newRow("both too large") << QSize(2000, 2000) << QByteArray("PNG") << QSize(200, 200);
        QTest::newRow("small stays") << QSize(120, 60) << QByteArray("JPEG") << QSize(120, 60);
        QTest::newRow("exactly the limit") << QSize(400, 200) << QByteArray("PNG") << QSize(400, 200);
    }
    void aLargePictureIsScaledDownKeepingItsShape()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QFETCH(QSize, kept);
        const QString path = m_folder->filePath(QStringLiteral("logo.") + QString::fromLatin1(format).toLower());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(picture(size.width(), size.height(), format.constData()));
        file.close();
        const QByteArray logo = CompanyLogo::fromFile(path);
        // Whatever the input format, JPEG included, the stored logo is PNG, as its signature bytes
        // show.
        QVERIFY(logo.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(logo).size(), kept);
    }

    void aFileThatIsNoPngOrJpegIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        // Refused contents: text named .png, an empty file, a real BMP, and a PNG cut to 40 bytes.
        QTest::newRow("text named png") << QByteArray("Bu bir resim değil") << QStringLiteral("logo.png");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("bos.jpg");
        QTest::newRow("bmp picture") << picture(10, 10, "BMP") << QStringLiteral("logo.bmp");
        QTest::newRow("cut png") << picture(50, 50, "PNG").left(40) << QStringLiteral("yarim.png");
    }
    void aFileThatIsNoPngOrJpegIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFile file(m_folder->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        try {
            CompanyLogo::fromFile(file.fileName());
            QFAIL("the file was taken as a logo");
        } catch (const AppError& e) {
            // Either message is accepted, since a wrong format and a picture that cannot be
            // decoded are refused with different texts.
            QVERIFY2(e.message().startsWith(QStringLiteral("Logo olarak yalnız PNG ya da JPEG"))
                    || e.message().startsWith(QStringLiteral("Resim okunamadı")),
                qPrintable(e.message()));
        }
        // A path with no file behind it is refused with AppError as well.
        QVERIFY_THROWS_EXCEPTION(AppError, CompanyLogo::fromFile(m_folder->filePath(QStringLiteral("yok.png"))));
    }

    // A refusal in either database leaves both as they were.
    void aFailureInEitherDatabaseWritesNothing_data()
    {
        QTest::addColumn<bool>("companyRefuses");
        QTest::addColumn<bool>("closeCompany");
        // The first row adds a check on the company database that the logo is under 2000 bytes,
        // which the new 300x150 logo is expected to fail.
        QTest::newRow("company refuses the logo") << true << false;
        QTest::newRow("directory refuses the row") << false << false;
        QTest::newRow("company closed") << false << true;
    }
    void aFailureInEitherDatabaseWritesNothing()
    {
        QFETCH(bool, companyRefuses);
        QFETCH(bool, closeCompany);
        const CompanyDetails first = fullDetails();
        first.save(*m_directory, kCompanyId, *m_company);
        // These snapshots are taken after a successful first save; the failed save must leave both
        // exactly equal.
        const QString rowBefore = directoryRow();
        const QByteArray logoBefore = storedLogo();

        if (companyRefuses)
            m_company->executeImmediate(QStringLiteral(
                "ALTER TABLE FIRMA_LOGO ADD CONSTRAINT CHK_TEST_KUCUK CHECK (OCTET_LENGTH(LOGO) < 2000)"));
        else if (!closeCompany)
            m_directory->executeImmediate(
                QStringLiteral("ALTER TABLE FIRMA_TANIM ADD CONSTRAINT CHK_TEST_UNVAN CHECK (UNVANI <> 'YASAK')"));
        // Closing the company connection makes the company side fail without any constraint.
        if (closeCompany)
            m_company->close();

        CompanyDetails changed = first;
        // The title is YASAK only in the directory row, where the added check rejects it. The
        // other rows use a title the directory accepts, so only the company side fails.
        changed.unvani = companyRefuses || closeCompany ? QStringLiteral("Yeni Ünvan") : QStringLiteral("YASAK");
        changed.vergiNo = QStringLiteral("11111111110");
        changed.logo = CompanyLogo::fromData(picture(300, 150, "PNG"));
        // Whichever side fails, save throws DbError. The checks below then show that neither
        // database kept any part of the change.
        QVERIFY_THROWS_EXCEPTION(DbError, changed.save(*m_directory, kCompanyId, *m_company));

        QCOMPARE(directoryRow(), rowBefore);
        QCOMPARE(storedLogo(), logoBefore);
    }

    void anUnknownCompanyIsRefused()
    {
        // Company 99 has no directory row, so both read and save throw DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, CompanyDetails::read(*m_directory, 99, *m_company));
        QVERIFY_THROWS_EXCEPTION(DbError, fullDetails().save(*m_directory, 99, *m_company));
        // Nothing of it reached the company's database.
        QVERIFY(storedLogo().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCompanyDetails)
#include "test_company_details.moc"
