#include "masterdata/frm_birim_kodlari.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "data/official_unit_codes.h"

#include <QPushButton>

namespace {

ListForm::Setup unitCodesSetup(const TFrm_DataModule& dm)
{
    using Column = DataGrid::Column;
    Column id(QStringLiteral("ID"));
    id.visible = false;
    id.focusable = false;
    Column unit(QStringLiteral("BIRIM"), QStringLiteral("Birim"), 160);
    unit.headerFilter = true;
    Column code(QStringLiteral("KOD"), QStringLiteral("e-Belge Birim Kodu"), 140);
    // A code typed is held to the rules' list as the list writes it ("kgm" is stored KGM); an
    // emptied cell leaves the unit without a code, which the export names. Rows stored before
    // are left as they are until their code is typed again.
    code.check = [](QVariant& value) {
        if (value.isNull())
            return QString();
        const QString typed = value.toString();
        const auto official = OfficialUnitCodes::shipped().officialForm(typed);
        if (!official)
            return OfficialUnitCodes::notListedMessage(typed);
        value = *official;
        return QString();
    };
    return { QStringLiteral("Frm_Birim_Kodlari"), QStringLiteral("Birim Kodları"), dm.Ds_Birim_Kodu, { id, unit, code },
        QStringLiteral("BIRIM"), nullptr, QSize(380, 460), false };
}

} // namespace

TFrm_Birim_Kodlari::TFrm_Birim_Kodlari(Company& company, QWidget* parent)
    : ListForm(company, unitCodesSetup(company.data()), parent, OpenedFrom::MainWindow)
{
    makeCommandButtons(QStringLiteral("Birim Ekle"), QStringLiteral("Birim Sil"),
        { QStringLiteral("btnEkle"), QStringLiteral("btnSil"), QStringLiteral("btnKaydet"),
            QStringLiteral("btnIptal") });
}

TFrm_Birim_Kodlari::~TFrm_Birim_Kodlari() = default;

void TFrm_Birim_Kodlari::open(Company& company, QWidget* parent)
{
    runModal(new TFrm_Birim_Kodlari(company, parent));
}
