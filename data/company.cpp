/*
 * Builds a company object that owns its data module, and opens that module's connection on one
 * company database, upgrading the schema before it records which company it holds.
 */
#include "data/company.h"

#include "data/frm_datamodule.h"
#include "data/schema_upgrade.h"
#include "db/connection.h"
#include "platform/app_error.h"

Company::Company(TFrm_DataModule_Firma* directory, QObject* parent)
    : QObject(parent)
    , m_data(new TFrm_DataModule(this))
    , m_directory(directory)
{
    setObjectName(QStringLiteral("Company"));
}

Company::~Company() = default;

void Company::open(
    int id, const QString& code, const QString& databasePath, const QString& user, const QString& password)
{
    Connection* database = m_data->Database;
    // The previous company's id and code are cleared before the new open. Any exception from the
    // open or the upgrade then leaves id 0 and an empty code, never the old company's values.
    database->close();
    m_id = 0;
    m_code.clear();
    database->setCredentials(user, password);
    database->open(databasePath);
    try {
        SchemaUpgrade::upgrade(*database, SchemaUpgrade::Kind::Company);
    } catch (const AppError&) {
        database->close();
        throw;
    }
    m_id = id;
    m_code = code;
}
