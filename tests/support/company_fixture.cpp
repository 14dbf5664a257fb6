/*
 * Sets up a company database of its own for each test and gives tests ways to run SQL and read
 * rows back. The constructor builds the folder, database path, directory module and Company in
 * member order, opens the database and routes every message to the fixture, recording it and
 * replying with answer. The destructor removes that responder first, then frees members in reverse
 * order. exec writes through the main transaction and commit makes that work visible; committed
 * reads through a fresh connection and pending through the master-data transaction, both via rows,
 * which formats each cell with cellText.
 */
#include "tests/support/company_fixture.h"

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

CompanyFixture::CompanyFixture()
    : m_folder(std::make_unique<TestFolder>())
    , m_path(m_folder->newCompanyDatabase())
    , m_directory(std::make_unique<TFrm_DataModule_Firma>())
    , m_company(std::make_unique<Company>(m_directory.get()))
{
    // dm() goes through m_company, so this must come after the member initialisers have built it.
    dm().Database->open(m_path);
    MessageService::setResponder([this](const MessageService::Message& m) {
        messages << m;
        return answer;
    });
}

CompanyFixture::~CompanyFixture()
{
    // The responder captures this, so it is removed before the fixture is destroyed.
    MessageService::setResponder(nullptr);
    // Company is freed before the directory it was given, and the folder that holds the database
    // file goes last.
    m_company.reset();
    m_directory.reset();
    m_folder.reset();
}

void CompanyFixture::exec(const QString& sql, const QVariantHash& params) const
{
    Statement s(dm().Database, dm().Transaction);
    s.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        s.setParam(it.key(), it.value());
    s.execute();
}

void CompanyFixture::commit() const
{
    // Retaining keeps the transaction open, so later exec calls can go on using it.
    dm().Transaction->commitRetaining();
}

QString CompanyFixture::cellText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("<null>");
    // Normalising makes an exact number such as 1.50 print as 1.5.
    if (value.userType() == qMetaTypeId<Decimal>())
        return value.value<Decimal>().normalized().toString();
    return value.toString();
}

QStringList CompanyFixture::rows(Statement& statement)
{
    QStringList out;
    statement.open();
    while (statement.fetch()) {
        QStringList cells;
        for (int c = 0; c < statement.columnCount(); ++c)
            cells << cellText(statement.value(c));
        out << cells.join(u'|');
    }
    statement.close();
    return out;
}

QStringList CompanyFixture::committed(const QString& sql) const
{
    // A separate connection sees only committed work, not what the main transaction still holds.
    Connection c;
    c.open(m_path);
    Transaction t(&c);
    Statement s(&c, &t);
    s.setSql(sql);
    return rows(s);
}

QStringList CompanyFixture::pending(const QString& sql) const
{
    Statement s(dm().Database, dm().pFIBTransaction1);
    s.setSql(sql);
    return rows(s);
}

void showActive(QWidget* form)
{
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form))
        qWarning("the form did not become the active window");
}

QString editorText(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->currentText();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        return memo->toPlainText();
    return QStringLiteral("<no editor>");
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
