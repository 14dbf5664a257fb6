#include "frm_datamodule_rapor.h"

TFrm_DataModule_Rapor* Frm_DataModule_Rapor = nullptr;

TFrm_DataModule_Rapor::TFrm_DataModule_Rapor(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Frm_DataModule_Rapor"));
    Frm_DataModule_Rapor = this;
}

TFrm_DataModule_Rapor::~TFrm_DataModule_Rapor()
{
    if (Frm_DataModule_Rapor == this)
        Frm_DataModule_Rapor = nullptr;
}
