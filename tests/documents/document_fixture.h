#pragma once

#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "documents/document_form.h"
#include "documents/frm_fatura_giris.h"
#include "documents/frm_irsaliye_giris.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"
#include "tests/support/test_databases.h"
#include "ui/cell_values.h"
#include "ui/data_grid.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

// Which of the two document forms a test row is about, with the names that differ.
struct DocumentKind {
    bool invoice = false;

    QString headerTable() const
    {
        return invoice ? QStringLiteral("SATIS_FATURASI_UST") : QStringLiteral("IRSALIYE_UST");
    }
    QString lineTable() const
    {
        return invoice ? QStringLiteral("SATIS_FATURASI_ALT") : QStringLiteral("IRSALIYE_ALT");
    }
    QString link() const { return invoice ? QStringLiteral("FATURA_ID") : QStringLiteral("IRSALIYE_ID"); }
    QString counter() const { return invoice ? QStringLiteral("FATURA_NO") : QStringLiteral("IRSALIYE_NO"); }
    QString stateColumn() const { return invoice ? QStringLiteral("FATURA_DURUM") : QStringLiteral("FATURA_IRSALIYE"); }
    QString newState() const { return invoice ? QStringLiteral("IF") : QStringLiteral("I"); }
    QString headerGenerator() const
    {
        return invoice ? QStringLiteral("GEN_SATIS_FATURASI_UST_ID") : QStringLiteral("GEN_IRSALIYE_UST_ID");
    }
    QString lineGenerator() const
    {
        return invoice ? QStringLiteral("GEN_SATIS_FATURASI_ALT_ID") : QStringLiteral("GEN_IRSALIYE_ALT_ID");
    }
    DataSet* header(const TFrm_DataModule& dm) const { return invoice ? dm.Tbl_Fatura_Ust : dm.Tbl_Irsaliye_Ust; }
    DataSet* lines(const TFrm_DataModule& dm) const { return invoice ? dm.Tbl_Fatura_Alt : dm.Tbl_Irsaliye_Alt; }
};
Q_DECLARE_METATYPE(DocumentKind)
Q_DECLARE_METATYPE(MessageService::Answer)

inline DocumentKind waybillKind()
{
    return DocumentKind { false };
}

inline DocumentKind invoiceKind()
{
    return DocumentKind { true };
}

struct StandingRow {
    int product;
    QString quantity;
    QString price;
};

// A company database of its own for each test, the company data module on it, the messages
// the program would show collected and answered, and the windows it would open modally run
// by the test.
// A company (CompanyFixture) with the document forms on it; set up and torn down by each test.
class DocumentFixture {
public:
    std::unique_ptr<CompanyFixture> company;
    QString path;
    std::unique_ptr<DocumentForm> form;
    QList<MessageService::Message> messages;
    MessageService::Answer answer = MessageService::Answer::Yes;
    std::function<int(QDialog*)> modal;
    QList<QString> modalWindows;

    void setUp()
    {
        FormatSettings::global().applyMainWindowFormats();
        company = std::make_unique<CompanyFixture>();
        path = company->path();
        messages.clear();
        answer = MessageService::Answer::Yes;
        MessageService::setResponder([this](const MessageService::Message& m) {
            messages << m;
            return answer;
        });
        modal = nullptr;
        modalWindows.clear();
        ModalRunner::setRunner([this](QDialog* dialog) {
            modalWindows << dialog->objectName();
            return modal ? modal(dialog) : int(QDialog::Rejected);
        });
    }

    void tearDown()
    {
        form.reset();
        ModalRunner::setRunner(nullptr);
        company.reset();
    }

    // --- the database as the tests set it up: committed before a form opens

    TFrm_DataModule& dm() const { return company->dm(); }

    void exec(const QString& sql, const QVariantHash& params = {}) { company->exec(sql, params); }

    QVariant pendingValue(const QString& sql, const QVariantHash& params = {})
    {
        return Statement::singleValue(dm().Database, dm().Transaction, sql, params);
    }

    void commit()
    {
        company->commit();
        dm().pFIBTransaction1->commitRetaining();
    }

    int nextId(const QString& generator)
    {
        return pendingValue(QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(generator)).toInt();
    }

    int addProduct(const QString& name, const QString& kdv = QStringLiteral("18"),
        const QString& price = QStringLiteral("1"), const QString& unit = QStringLiteral("ADET"))
    {
        const int id = nextId(QStringLiteral("GEN_STOK_KARTI_ID"));
        exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
                            "VALUES (:ID, :KOD, :AD, :KDV, :BIRIM, :FIYAT)"),
            { { QStringLiteral("ID"), id }, { QStringLiteral("KOD"), QStringLiteral("K%1").arg(id) },
                { QStringLiteral("AD"), name },
                { QStringLiteral("KDV"), QVariant::fromValue(*Decimal::fromString(kdv)) },
                { QStringLiteral("BIRIM"), unit },
                { QStringLiteral("FIYAT"), QVariant::fromValue(*Decimal::fromString(price)) } });
        commit();
        return id;
    }

    int addCustomer(const QString& name, const QList<StandingRow>& standing = {})
    {
        const int id = nextId(QStringLiteral("GEN_CARI_KART_ID"));
        exec(QStringLiteral("INSERT INTO CARI_KART (ID, UNVANI, OZEL_KOD, VERGI_DAIRESI, VERGI_NO) "
                            "VALUES (:ID, :AD, 'SABAH', 'ÇANKAYA', '123')"),
            { { QStringLiteral("ID"), id }, { QStringLiteral("AD"), name } });
        for (const StandingRow& row : standing)
            exec(QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) "
                                "VALUES (NEXT VALUE FOR GEN_CARI_STOK_FIYAT_ID, :C, :S, :M, :F)"),
                { { QStringLiteral("C"), id }, { QStringLiteral("S"), row.product },
                    { QStringLiteral("M"), QVariant::fromValue(*Decimal::fromString(row.quantity)) },
                    { QStringLiteral("F"), QVariant::fromValue(*Decimal::fromString(row.price)) } });
        commit();
        return id;
    }

    // A committed document of the kind, with a line per product given (quantity 1, price 10).
    int addStoredDocument(const DocumentKind& kind, int customer, const QString& state, const QList<int>& products = {})
    {
        const int id = nextId(kind.headerGenerator());
        exec(QStringLiteral("INSERT INTO %1 (ID, CARI_KART_ID) VALUES (:ID, :C)").arg(kind.headerTable()),
            { { QStringLiteral("ID"), id }, { QStringLiteral("C"), customer == 0 ? QVariant() : QVariant(customer) } });
        exec(QStringLiteral("UPDATE %1 SET %2 = :S WHERE ID = :ID").arg(kind.headerTable(), kind.stateColumn()),
            { { QStringLiteral("ID"), id }, { QStringLiteral("S"), state.isNull() ? QVariant() : QVariant(state) } });
        for (int product : products) {
            // The product first, then quantity and price, as the program writes a line.
            const int line = nextId(kind.lineGenerator());
            exec(QStringLiteral("INSERT INTO %1 (ID, %2, STOK_KART_ID) VALUES (:ID, :H, :S)")
                     .arg(kind.lineTable(), kind.link()),
                { { QStringLiteral("ID"), line }, { QStringLiteral("H"), id }, { QStringLiteral("S"), product } });
            exec(QStringLiteral("UPDATE %1 SET MIKTAR = 1, BIRIM_FIYAT = 10 WHERE ID = :ID").arg(kind.lineTable()),
                { { QStringLiteral("ID"), line } });
        }
        commit();
        return id;
    }

    // --- what the database holds: pending (the forms' own transaction) or committed
    // (another attachment's view)

    static QStringList rows(Statement& s) { return CompanyFixture::rows(s); }

    QStringList pending(const QString& sql)
    {
        Statement s(dm().Database, dm().Transaction);
        s.setSql(sql);
        return rows(s);
    }

    QStringList committed(const QString& sql) { return company->committed(sql); }

    // --- the forms

    DocumentForm* openForm(const DocumentKind& kind)
    {
        if (kind.invoice)
            form = std::make_unique<TFrm_Fatura_Giris>(company->company());
        else
            form = std::make_unique<TFrm_Irsaliye_Giris>(company->company());
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("the form did not become the active window");
        return form.get();
    }

    bool selectCustomer(int id) { return dm().Tbl_Cari_Left->locate(QStringLiteral("ID"), id); }

    // The line grid's cell editor, after the cursor has been put on a field of the current line
    // with the keyboard in the grid.
    QWidget* enterLineCell(const QString& field)
    {
        DataGrid* grid = form->lineGrid();
        grid->view()->setFocus(Qt::OtherFocusReason);
        if (!grid->setCurrentField(field))
            return nullptr;
        return grid->currentEditor();
    }

    // Types into the line grid's current cell and leaves it with Enter, as a user does.
    void typeIntoLineCell(const QString& field, const QString& text)
    {
        auto* editor = qobject_cast<QLineEdit*>(enterLineCell(field));
        QVERIFY2(editor, qPrintable(field));
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Picks a product by name in the "Ürün Adı" cell of the current line, as a user does.
    void chooseProduct(const QString& name)
    {
        auto* combo = qobject_cast<QComboBox*>(enterLineCell(QStringLiteral("STOK_KART_ID")));
        QVERIFY(combo);
        const int index = combo->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }

    QStringList lineTexts(const QString& field) const
    {
        QStringList out;
        DataGrid* grid = form->lineGrid();
        for (int r = 0; r < grid->view()->model()->rowCount(); ++r)
            out << grid->cellText(r, field);
        return out;
    }
};
