/*
 * Tests the Company object that holds one open company database: what construction gives, how an
 * open brings an older schema up to the latest version, and what a failed open leaves behind.
 * init() gives each test a fresh TestFolder and cleanup() drops it, so databases made by one test
 * never reach the next.
 */
#include "data/company.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "data/schema_upgrade.h"
#include "db/connection.h"
#include "db/transaction.h"
#include "platform/app_error.h"
#include "tests/support/test_databases.h"

#include <QFile>
#include <QPointer>
#include <QTest>

#include <memory>

// The logged-in company: what open() leaves behind when it works and when it does not.
class TestCompany : public QObject {
    Q_OBJECT

private:
    // Recreated by init before every test and reset by cleanup after it.
    std::unique_ptr<TestFolder> m_folder;

private Q_SLOTS:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void ownsItsDataModuleAndKnowsItsDirectory()
    {
        TFrm_DataModule_Firma directory;
        auto company = std::make_unique<Company>(&directory);
        QCOMPARE(company->directory(), &directory);
        // QPointer clears itself when its object is destroyed, so it shows that resetting the
        // Company also destroys the data module it owns.
        QPointer<TFrm_DataModule> data = &company->data();
        QVERIFY(!data->Database->isOpen());
        QCOMPARE(company->id(), 0);
        QVERIFY(company->code().isEmpty());
        company.reset();
        QVERIFY(data.isNull());
    }

    void openBringsTheSchemaUpToDate()
    {
        // A database of the first version, as an older program left it.
        const QString path = m_folder->restoredDatabase(QStringLiteral(KORVAN_TEST_DATA "/company_v1.fbk"));
        {
            // Scoped so this connection is closed before Company opens the same file.
            Connection old;
            old.open(path);
            QCOMPARE(SchemaUpgrade::currentVersion(old), 1);
        }
        Company company;
        company.open(7, QStringLiteral("KV"), path, QString(), QString());
        QVERIFY(company.data().Database->isOpen());
        QCOMPARE(company.id(), 7);
        QCOMPARE(company.code(), QStringLiteral("KV"));
        QCOMPARE(SchemaUpgrade::currentVersion(*company.data().Database), SchemaUpgrade::companyLatest);
    }

    void aFailedOpenLeavesNoCompanyOpen_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no such file") << QStringLiteral("remove");
        // This row raises the stored schema version one above what the program knows, so open must
        // refuse the database instead of upgrading it.
        QTest::newRow("newer than the program") << QStringLiteral("UPDATE SEMA_SURUMU SET SURUM = SURUM + 1");
    }
    void aFailedOpenLeavesNoCompanyOpen()
    {
        QFETCH(QString, damage);
        const QString good = m_folder->newCompanyDatabase(QStringLiteral("A.FDB"));
        const QString bad = m_folder->newCompanyDatabase(QStringLiteral("B.FDB"));
        if (damage == u"remove") {
            QVERIFY(QFile::remove(bad));
        } else {
            Connection c;
            c.open(bad);
            Transaction t(&c);
            t.executeImmediate(damage);
            t.commit();
        }
        Company company;
        company.open(1, QStringLiteral("A"), good, QString(), QString());
        // The failing open comes after a good one, so the checks below show that open closed the
        // earlier database and cleared id and code, not only that the second one failed.
        QVERIFY_THROWS_EXCEPTION(AppError, company.open(2, QStringLiteral("B"), bad, QString(), QString()));
        // Neither the first company nor a half-opened second one is left to work on.
        QVERIFY(!company.data().Database->isOpen());
        QCOMPARE(company.id(), 0);
        QVERIFY(company.code().isEmpty());
        // The same object opens a good database again.
        company.open(1, QStringLiteral("A"), good, QString(), QString());
        QVERIFY(company.data().Database->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestCompany)
#include "test_company.moc"
