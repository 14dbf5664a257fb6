#pragma once

#include "masterdata/list_form.h"

#include <functional>

class QPushButton;

// "Ürün/Hizmet Tanımları": the products and services of the open company in one editable
// list, with one save and one cancel for everything done while it is open, imported
// products included. It has no keyboard commands of its own.
class TFrm_Stok_Karti : public ListForm {
    Q_OBJECT

public:
    explicit TFrm_Stok_Karti(
        Company& company, QWidget* parent = nullptr, OpenedFrom openedFrom = OpenedFrom::MainWindow);
    ~TFrm_Stok_Karti() override;

    // Creates the form, shows it modally and frees it when it has closed. Opened from a
    // document form, it reads that form's list again when it closes.
    static void open(Company& company, QWidget* parent, OpenedFrom openedFrom = OpenedFrom::MainWindow);

    // The spreadsheet import, opened modally over this form; it adds its products to
    // Tbl_Stok_Kart. Until one is set, "Excel'den Aktar" is disabled.
    using ImportOpener = std::function<void(Company& company, QWidget* parent)>;
    static void setImportOpener(ImportOpener opener);

    // "Excel'den Aktar": the import over this form. "Ürün/Hizmet Ekle", "Ürün/Hizmet Sil",
    // "Kaydet" and "İptal" are the list form's addRow(), deleteRow(), save() and cancel().
    void importProducts();

    QPushButton* importButton() const { return m_importButton; }

private:
    QPushButton* m_importButton = nullptr;
};
