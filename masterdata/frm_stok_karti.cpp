/*
 * Builds the products list on top of ListForm: productsSetup describes the grid's columns over
 * Ds_Stok_Kart, and the constructor adds the import button beside the list form's command buttons.
 * The spreadsheet import is not built here. It is handed in through setImportOpener and kept in
 * one function-local static that every instance shares. The button's enabled state is read from
 * that static when a form is constructed, so an opener set later reaches only forms created
 * afterwards. importProducts compares the record count before and after the opener ran to decide
 * whether the form now has unsaved work.
 */
#include "masterdata/frm_stok_karti.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"

#include <QPushButton>

namespace {

TFrm_Stok_Karti::ImportOpener& importOpener()
{
    // A function-local static is built on its first use, so setImportOpener and the constructor
    // can both reach it without depending on the order in which other files are initialised.
    static TFrm_Stok_Karti::ImportOpener opener;
    return opener;
}

ListForm::Setup productsSetup(const TFrm_DataModule& dm)
{
    using Column = DataGrid::Column;
    auto hidden = [](const QString& field, const QString& caption) {
        Column c(field, caption);
        c.visible = false;
        c.focusable = false;
        return c;
    };
    Column price(QStringLiteral("BIRIM_FIYAT"), QStringLiteral("Birim Fiyat"), 130);
    // Prices follow the money decimals the data module holds at the moment the form is built.
    price.numberFormat = dm.para_ondalik_format;
    // Only the name offers its values in a header drop-down.
    Column name(QStringLiteral("STOK_ADI"), QStringLiteral("Ürün/Hizmet Adı"), 340);
    name.headerFilter = true;
    // STOK_ADI is the first editable field, where typing in a new row starts. Tbl_Stok_Liste is
    // the document form's list that is read again when the form closes.
    return { QStringLiteral("Frm_Stok_Karti"), QStringLiteral("Ürün/Hizmet Tanımları"), dm.Ds_Stok_Kart,
        { hidden(QStringLiteral("ID"), QString()),
            // The code is filled by the import only: here it is out of sight and out of reach.
            hidden(QStringLiteral("STOK_KODU"), QStringLiteral("Ürün/Hizmet Kodu")), name,
            hidden(QStringLiteral("STOK_KODU"), QStringLiteral("Ürün Kodu")),
            Column(QStringLiteral("BIRIM"), QStringLiteral("Birim"), 90), price,
            Column(QStringLiteral("KDV"), QStringLiteral("Kdv %"), 70) },
        QStringLiteral("STOK_ADI"), dm.Tbl_Stok_Liste, QSize(700, 520), true };
}

} // namespace

TFrm_Stok_Karti::TFrm_Stok_Karti(Company& company, QWidget* parent, OpenedFrom openedFrom)
    : ListForm(company, productsSetup(company.data()), parent, openedFrom)
{
    m_importButton = makeButton(QStringLiteral("cxButton5"), QStringLiteral("Excel'den Aktar"));
    // Read only once, at construction: a form built while no opener was set keeps this button
    // disabled for its whole life.
    m_importButton->setEnabled(bool(importOpener()));
    makeCommandButtons(QStringLiteral("Ürün/Hizmet Ekle"), QStringLiteral("Ürün/Hizmet Sil"),
        { QStringLiteral("cxButton1"), QStringLiteral("cxButton2"), QStringLiteral("cxButton3"),
            QStringLiteral("cxButton4") },
        m_importButton);
    connect(m_importButton, &QPushButton::clicked, this, &TFrm_Stok_Karti::importProducts);
}

TFrm_Stok_Karti::~TFrm_Stok_Karti()
{
}

void TFrm_Stok_Karti::open(Company& company, QWidget* parent, OpenedFrom openedFrom)
{
    runModal(new TFrm_Stok_Karti(company, parent, openedFrom));
}

void TFrm_Stok_Karti::setImportOpener(ImportOpener opener)
{
    importOpener() = std::move(opener);
}

void TFrm_Stok_Karti::importProducts()
{
    // The imported rows are posted into this form's data set and transaction: they stay
    // pending until "Kaydet" like every other change here.
    if (!importOpener())
        return;
    // An inactive data set counts as 0 rows. For example, 40 rows before and 52 after marks
    // unsaved work, while an import that added nothing, leaving 40, does not.
    const int before = dataSet()->isActive() ? dataSet()->recordCount() : 0;
    importOpener()(company(), this);
    if (dataSet()->isActive() && dataSet()->recordCount() != before)
        markUnsavedWork();
}
