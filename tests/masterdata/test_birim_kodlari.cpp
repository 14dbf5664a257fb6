#include "masterdata/frm_birim_kodlari.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QTest>

#include <memory>

// "Birim Kodları": the seeded codes shown, a unit added and kept by "Kaydet" or dropped by
// "İptal", as the other master-data lists do.
class TestBirimKodlari : public QObject {
    Q_OBJECT

    std::unique_ptr<CompanyFixture> m_company;
    std::unique_ptr<TFrm_Birim_Kodlari> m_form;

    static QString codesSql() { return QStringLiteral("SELECT BIRIM, KOD FROM BIRIM_KODU ORDER BY ID"); }

private Q_SLOTS:
    void initTestCase() { FormatSettings::global().applyMainWindowFormats(); }
    void init() { m_company = std::make_unique<CompanyFixture>(); }
    void cleanup()
    {
        m_form.reset();
        m_company.reset();
    }

    void showsTheCodesOfTheUnits()
    {
        m_form = std::make_unique<TFrm_Birim_Kodlari>(m_company->company());
        showActive(m_form.get());
        QAbstractItemModelTester tester(m_form->grid()->view()->model());
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Birim Kodları - Korvan Velunta"));
        QCOMPARE(m_form->grid()->dataSet()->recordCount(), m_company->committed(codesSql()).size());
        QVERIFY(m_company->committed(codesSql()).contains(QStringLiteral("ADET|C62")));
        QCOMPARE(m_form->addButton()->text(), QStringLiteral("Birim Ekle (F7)"));
    }

    void anAddedUnitIsKeptOrDropped_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Kaydet") << true;
        QTest::newRow("İptal") << false;
    }
    void anAddedUnitIsKeptOrDropped()
    {
        QFETCH(bool, save);
        const QStringList before = m_company->committed(codesSql());
        m_form = std::make_unique<TFrm_Birim_Kodlari>(m_company->company());
        showActive(m_form.get());
        QVERIFY(m_form->addRow());
        DataSet* codes = m_form->dataSet();
        codes->setValue(QStringLiteral("BIRIM"), QStringLiteral("DESTE"));
        codes->setValue(QStringLiteral("KOD"), QStringLiteral("PR"));
        QVERIFY(save ? m_form->save() : m_form->cancel());
        QVERIFY(m_form->isFinished());
        QStringList expected = before;
        if (save)
            expected << QStringLiteral("DESTE|PR");
        QCOMPARE(m_company->committed(codesSql()), expected);
    }
};

QTEST_MAIN(TestBirimKodlari)
#include "test_birim_kodlari.moc"
