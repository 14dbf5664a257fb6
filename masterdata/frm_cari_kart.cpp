#include "masterdata/frm_cari_kart.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "platform/tax_number.h"

#include <QPushButton>

namespace {

ListForm::Setup customersSetup(const TFrm_DataModule& dm)
{
    using Column = DataGrid::Column;
    Column id(QStringLiteral("ID"));
    id.visible = false;
    id.focusable = false;
    // Every shown column offers its values in a header drop-down.
    auto filtered = [](const QString& field, const QString& caption, int width) {
        Column c(field, caption, width);
        c.headerFilter = true;
        return c;
    };
    // Addresses and aliases are kept as typed, whatever Caps Lock the main window holds.
    auto asTyped = [&filtered](const QString& field, const QString& caption, int width) {
        Column c = filtered(field, caption, width);
        c.asTyped = true;
        return c;
    };
    // CARI_KODU has no column: customers added here never get one.
    return { QStringLiteral("Frm_Cari_Kart"), QStringLiteral("Müşteri Tanımları"), dm.Ds_Cari_Kart,
        { id, filtered(QStringLiteral("UNVANI"), QStringLiteral("Müşteri Adı/Ünvanı"), 260),
            filtered(QStringLiteral("ADRES_1"), QStringLiteral("Adres"), 220),
            filtered(QStringLiteral("ADRES_2"), QStringLiteral("Adres Devamı"), 200),
            filtered(QStringLiteral("VERGI_DAIRESI"), QStringLiteral("Vergi Dairesi"), 120),
            filtered(QStringLiteral("VERGI_NO"), QStringLiteral("Vergi No"), 100),
            filtered(QStringLiteral("OZEL_KOD"), QStringLiteral("Servis"), 90),
            filtered(QStringLiteral("IL"), QStringLiteral("İl"), 100),
            filtered(QStringLiteral("ILCE"), QStringLiteral("İlçe"), 100),
            filtered(QStringLiteral("POSTA_KODU"), QStringLiteral("Posta Kodu"), 80),
            filtered(QStringLiteral("ULKE"), QStringLiteral("Ülke"), 90),
            filtered(QStringLiteral("TELEFON"), QStringLiteral("Telefon"), 110),
            asTyped(QStringLiteral("EMAIL"), QStringLiteral("E-posta"), 170),
            // 1: the buyer receives e-Fatura at this mailbox alias.
            filtered(QStringLiteral("EFATURA_MUKELLEFI"), QStringLiteral("e-Fatura Mükellefi"), 110),
            asTyped(QStringLiteral("POSTA_KUTUSU_ETIKETI"), QStringLiteral("Posta Kutusu Etiketi"), 200) },
        // Fits a 1366×768 screen with its frame; the grid scrolls sideways through its columns.
        QStringLiteral("UNVANI"), dm.Tbl_Cari_Left, QSize(1240, 560), false, true };
}

} // namespace

TFrm_Cari_Kart::TFrm_Cari_Kart(Company& company, QWidget* parent, OpenedFrom openedFrom)
    : ListForm(company, customersSetup(company.data()), parent, openedFrom)
{
    makeCommandButtons(QStringLiteral("Müşteri Ekle"), QStringLiteral("Müşteri Sil"),
        { QStringLiteral("cxButton1"), QStringLiteral("cxButton2"), QStringLiteral("cxButton3"),
            QStringLiteral("cxButton4") });
    // A tax number that fails its check is kept as typed (it may be a foreign one), with a
    // warning beside the buttons: a box would take the keystrokes meant for the next cell.
    connect(grid(), &DataGrid::valueEdited, this, [this](const QString& field, const QVariant& value) {
        if (field == u"VERGI_NO")
            setWarning(TaxNumber::warning(value.toString()));
    });
}

TFrm_Cari_Kart::~TFrm_Cari_Kart() = default;

void TFrm_Cari_Kart::open(Company& company, QWidget* parent, OpenedFrom openedFrom)
{
    runModal(new TFrm_Cari_Kart(company, parent, openedFrom));
}

void TFrm_Cari_Kart::deleteDependents()
{
    // The standing list goes in this form's own transaction, so "İptal" brings it back with
    // the customer and "Kaydet" removes both for good.
    Statement remove(company().data().Database, company().data().pFIBTransaction1);
    remove.setSql(QStringLiteral("delete from cari_stok_fiyat where  CARI_KART_ID = :ID"));
    remove.setParam(QStringLiteral("ID"), dataSet()->field(QStringLiteral("ID")).asInteger());
    remove.execute();
}
