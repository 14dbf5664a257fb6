#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Connection;

// Brings a company database or a company directory up to the schema this program knows.
//
// A database made by the version-1 script is never edited in place by a newer script:
// every later change is a numbered step, run once per database in a transaction of its
// own together with raising the version, so a step either happens whole or not at all.
// Firebird cannot use a column or table in the transaction that made it, so a step that
// needs data moved into new columns comes as two steps: the definition, then the data.
namespace SchemaUpgrade {

enum class Kind { Company, Directory };

// The newest version of each kind: the last step's.
inline constexpr int companyLatest = 12;
inline constexpr int directoryLatest = 2;

struct Step {
    int version = 0; // the version the database has after this step
    QString description; // told when the step fails
    QString script; // statements, SET TERM allowed
};

const std::vector<Step>& steps(Kind kind);
int latestVersion(Kind kind);

// The version the database holds: the version table's row, or the comment the first
// script (and the step that made the table) left; 0 when the database is none of ours.
int currentVersion(Connection& connection);
// "company" or "directory" as the database's comment names it; empty when none.
QString kindName(Connection& connection);

struct Result {
    int from = 0;
    int to = 0;
    QStringList applied; // descriptions of the steps this call ran
};

// Runs the missing steps in order. A database newer than the program, or of the other
// kind, is refused and left untouched; a failing step is rolled back and named. Another
// desktop upgrading at the same time is waited for (up to lockWaitSeconds) and its steps
// are not run again. Throws DbError with a Turkish message.
Result upgrade(Connection& connection, Kind kind, int lockWaitSeconds = 60);
// The same over an explicit list of steps (tests give faulty ones).
Result upgrade(Connection& connection, Kind kind, const std::vector<Step>& steps, int lockWaitSeconds = 60);

} // namespace SchemaUpgrade
