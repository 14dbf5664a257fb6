#include "data/official_unit_codes.h"
#include "db/dataset.h"
#include "masterdata/frm_birim_kodlari.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"
#include "ui/data_grid.h"
#include "ui/message_service.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// "Birim Kodları": the seeded codes shown, a unit added and kept by "Kaydet" or dropped by
// "İptal", as the other master-data lists do; a code typed is held to the official list.
class TestBirimKodlari : public QObject {
    Q_OBJECT

    std::unique_ptr<CompanyFixture> m_company;
    std::unique_ptr<TFrm_Birim_Kodlari> m_form;

    static QString codesSql() { return QStringLiteral("SELECT BIRIM, KOD FROM BIRIM_KODU ORDER BY ID"); }

    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(m_form->grid()->currentEditor()); }

    // Opens the form with the cursor in the given cell of a unit's row.
    void openAt(const QString& unit, const QString& field)
    {
        m_form = std::make_unique<TFrm_Birim_Kodlari>(m_company->company());
        showActive(m_form.get());
        QVERIFY(m_form->dataSet()->locate(QStringLiteral("BIRIM"), unit));
        QVERIFY(m_form->grid()->setCurrentField(field));
        QVERIFY(editor());
    }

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

    // The code cell takes a code of the list, small Latin letters as its capitals, and refuses
    // anything else there and then, naming it, with the stored code kept; "Kaydet" with a
    // refused code in the cell stops.
    void aCodeMustBeOnTheOfficialList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save"); // left by "Kaydet" rather than Enter
        QTest::addColumn<QString>("stored"); // ADET's code committed in the end
        QTest::addColumn<bool>("refused");
        QTest::newRow("listed") << "LTR" << false << "LTR" << false;
        QTest::newRow("listed, Kaydet") << "KGM" << true << "KGM" << false;
        QTest::newRow("small letters") << "kgm" << false << "KGM" << false;
        QTest::newRow("not listed") << "XYZ" << false << "C62" << true;
        QTest::newRow("not listed, Kaydet") << "XYZ" << true << "C62" << true;
        QTest::newRow("Turkish letters") << "lıt" << false << "C62" << true;
        QTest::newRow("dotted İ") << "GİB" << false << "C62" << true;
        QTest::newRow("blank inside") << "C 6" << false << "C62" << true;
        // Emptied, the unit has no code; the export names such a unit.
        QTest::newRow("emptied") << "" << false << "<null>" << false;
    }
    void aCodeMustBeOnTheOfficialList()
    {
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        const QStringList before = m_company->committed(codesSql());
        QVERIFY(before.contains(QStringLiteral("ADET|C62")));
        openAt(QStringLiteral("ADET"), QStringLiteral("KOD"));
        editor()->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(editor(), Qt::Key_Delete);
        else
            typeText(editor(), typed);
        QCOMPARE(editor()->text(), typed);
        if (save) {
            QCOMPARE(m_form->save(), !refused);
        } else {
            QTest::keyClick(editor(), Qt::Key_Return);
            // Refused, the cursor stays in the cell with the stored code shown again.
            if (refused) {
                QCOMPARE(m_form->grid()->currentField(), QStringLiteral("KOD"));
                QCOMPARE(editor()->text(), QStringLiteral("C62"));
                QCOMPARE(m_form->dataSet()->value(QStringLiteral("KOD")).toString(), QStringLiteral("C62"));
            }
        }
        if (refused) {
            QCOMPARE(m_company->messages.size(), 1);
            QCOMPARE(m_company->messages[0].text, OfficialUnitCodes::notListedMessage(typed));
            QVERIFY(m_company->messages[0].text.startsWith(QStringLiteral("\"%1\" resmî birim kodu").arg(typed)));
            QCOMPARE(m_company->messages[0].title, QStringLiteral("Uyarı"));
            QCOMPARE(m_company->messages[0].icon, MessageService::Icon::Warning);
            QVERIFY(!m_form->isFinished());
            m_company->messages.clear();
        }
        if (!m_form->isFinished())
            QVERIFY(m_form->save());
        QVERIFY(m_company->messages.isEmpty());
        QStringList expected = before;
        expected.replace(expected.indexOf(QStringLiteral("ADET|C62")), QStringLiteral("ADET|") + stored);
        QCOMPARE(m_company->committed(codesSql()), expected);
    }

    // A row stored with a code the list does not have is left as it is: its unit can be
    // renamed, and only its code typed again is refused.
    void aStoredCodeOffTheListIsKeptUntilTyped()
    {
        m_company->exec(QStringLiteral(
            "INSERT INTO BIRIM_KODU (ID, BIRIM, KOD) VALUES (NEXT VALUE FOR GEN_BIRIM_KODU_ID, 'DEMET', 'QQQ')"));
        m_company->commit();
        openAt(QStringLiteral("DEMET"), QStringLiteral("BIRIM"));
        editor()->selectAll();
        typeText(editor(), QStringLiteral("DESTE"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QVERIFY(m_company->messages.isEmpty());
        QCOMPARE(m_form->grid()->currentField(), QStringLiteral("KOD"));
        QCOMPARE(editor()->text(), QStringLiteral("QQQ"));
        // Passed over, the code is not read back and stays.
        QTest::keyClick(editor(), Qt::Key_Return);
        QVERIFY(m_company->messages.isEmpty());
        QVERIFY(m_form->save());
        QVERIFY(m_company->messages.isEmpty());
        QVERIFY(m_company->committed(codesSql()).contains(QStringLiteral("DESTE|QQQ")));
    }
};

QTEST_MAIN(TestBirimKodlari)
#include "test_birim_kodlari.moc"
