#pragma once

#include <QString>
#include <QStringList>

class Connection;

// Runs schema scripts: statements end with the current terminator, which "SET TERM" changes
// for trigger and procedure bodies. Each statement is committed on its own, as DDL must be
// before later statements can use what it made.
namespace SqlScript {

QStringList split(const QString& script);
void run(Connection& connection, const QString& script);

} // namespace SqlScript
