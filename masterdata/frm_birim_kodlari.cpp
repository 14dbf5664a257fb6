#include "masterdata/frm_birim_kodlari.h"

#include "data/company.h"
#include "data/frm_datamodule.h"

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
    return { QStringLiteral("Frm_Birim_Kodlari"), QStringLiteral("Birim Kodları"), dm.Ds_Birim_Kodu,
        { id, unit, Column(QStringLiteral("KOD"), QStringLiteral("e-Belge Birim Kodu"), 140) }, QStringLiteral("BIRIM"),
        nullptr, QSize(380, 460), false };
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
