#pragma once

#include "masterdata/list_form.h"

class QPushButton;

// "Müşteri Tanımları": the customers of the open company in one editable list. Everything
// done here, the standing lists of deleted customers included, is one unit of work in the
// master-data transaction: "Kaydet" keeps it all, "İptal" drops it all.
class TFrm_Cari_Kart : public ListForm {
    Q_OBJECT

public:
    explicit TFrm_Cari_Kart(
        Company& company, QWidget* parent = nullptr, OpenedFrom openedFrom = OpenedFrom::MainWindow);
    ~TFrm_Cari_Kart() override;

    // Creates the form, shows it modally and frees it when it has closed. Opened from a
    // document form, it reads that form's list again when it closes.
    static void open(Company& company, QWidget* parent, OpenedFrom openedFrom = OpenedFrom::MainWindow);

    // "Müşteri Ekle" (F7), "Müşteri Sil" (F8), "Kaydet" (F2), "İptal" (F3) are the list form's
    // buttons and commands. Opened from a document form, Enter on a customer's name or a
    // double click on its row picks it for the document form.

protected:
    void deleteDependents() override;
};
