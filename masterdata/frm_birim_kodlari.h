#pragma once

#include "masterdata/list_form.h"

class QPushButton;

// "Birim Kodları": which UN/ECE Recommendation 20 code each product unit has on an
// e-document (ADET → C62, KG → KGM, ...). Units are matched with Turkish letter case folded,
// so "Adet" and "ADET" need one row. A code typed must be on the e-document rules' official
// list. One save and one cancel for everything done here.
class TFrm_Birim_Kodlari : public ListForm {
    Q_OBJECT

public:
    explicit TFrm_Birim_Kodlari(Company& company, QWidget* parent = nullptr);
    ~TFrm_Birim_Kodlari() override;

    static void open(Company& company, QWidget* parent);
};
