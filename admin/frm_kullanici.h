#pragma once

#include "admin/record_pages_form.h"

class TFrm_DataModule_Firma;

// "Kullanıcı Bilgisi": the users who may log in. Passwords are kept as hashes; neither a
// password nor its hash is ever shown.
class TFrm_Kullanici : public RecordPagesForm {
    Q_OBJECT

public:
    explicit TFrm_Kullanici(TFrm_DataModule_Firma& directory, QWidget* parent = nullptr);
    ~TFrm_Kullanici() override;

    static void open(TFrm_DataModule_Firma& directory, QWidget* parent);

    // "Kullanıcı Ekle", "Kullanıcı Değiştir", "Kullanıcı Sil" on the list page, "Kaydet" on the
    // detail page.
    void addUser();
    void changeUser();
    void deleteUser();
    void save();

protected:
    bool canClose() override;
    void showEvent(QShowEvent* event) override;

private:
    TFrm_DataModule_Firma& m_directory;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_changeButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};
