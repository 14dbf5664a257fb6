#pragma once

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "tests/support/test_databases.h"
#include "ui/message_service.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class Statement;
class QWidget;

// The company a form test works on: a database of its own made from the schema scripts, the
// company data module opened on it, and the message service answered by the test (every
// message kept in `messages`, each answered with `answer`). One per test function.
class CompanyFixture {
public:
    CompanyFixture();
    ~CompanyFixture();
    CompanyFixture(const CompanyFixture&) = delete;
    CompanyFixture& operator=(const CompanyFixture&) = delete;

    Company& company() const { return *m_company; }
    // The directory the company belongs to, as at login; not opened until a test opens it.
    TFrm_DataModule_Firma& directory() const { return *m_directory; }
    TFrm_DataModule& dm() const { return m_company->data(); }
    const QString& path() const { return m_path; }
    TestFolder& folder() const { return *m_folder; }

    QList<MessageService::Message> messages;
    MessageService::Answer answer = MessageService::Answer::Yes;

    // A statement in the main transaction; commit() makes it visible to everyone.
    void exec(const QString& sql, const QVariantHash& params = {}) const;
    void commit() const;

    // Rows as "a|b|c": null as "<null>", exact numbers in their shortest form.
    // What is committed, read through an attachment of its own.
    QStringList committed(const QString& sql) const;
    // What the master-data transaction sees, its pending work included.
    QStringList pending(const QString& sql) const;
    static QStringList rows(Statement& statement);
    static QString cellText(const QVariant& value);

private:
    std::unique_ptr<TestFolder> m_folder;
    QString m_path;
    std::unique_ptr<TFrm_DataModule_Firma> m_directory;
    std::unique_ptr<Company> m_company;
};

// Shows a form and makes it the active window, as a user meets it.
void showActive(QWidget* form);

// The text an editor holds: a line edit's, a combo box's or a memo's; "<no editor>" for none.
QString editorText(QWidget* editor);

// Typing as a user does. QTest::keyClicks drops letters outside Latin-1 (ı, ş, İ), so each
// character goes as a key event of its own.
void typeText(QWidget* widget, const QString& text);
