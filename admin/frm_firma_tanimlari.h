#pragma once

#include "admin/record_pages_form.h"
#include "data/data_folder.h"

#include <QDateTime>

#include <functional>

class TFrm_DataModule_Firma;

// "Şirketler": the companies of the directory. Adding a company makes its database as
// a copy of the empty one in the data folder.
class TFrm_Firma_Tanimlari : public RecordPagesForm {
    Q_OBJECT

public:
    explicit TFrm_Firma_Tanimlari(TFrm_DataModule_Firma& directory, QWidget* parent = nullptr);
    ~TFrm_Firma_Tanimlari() override;

    static void open(TFrm_DataModule_Firma& directory, QWidget* parent);

    // "Firma Ekle" and "Firma Değiştir" on the list page, "Kaydet" on the detail page.
    void addCompany();
    void changeCompany();
    void save();

    QString dataFolder() const { return m_dataFolder; }
    // The clock that names new databases; tests set a fixed time.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // "Firma Sil", kept hidden: companies are never deleted here.
    QPushButton* deleteButton() const { return m_deleteButton; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool saveSteps();

    QPushButton* m_addButton = nullptr;
    QPushButton* m_changeButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QString m_dataFolder;
    DbAyar m_settings; // the database user and password, for a copy the server makes
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};
