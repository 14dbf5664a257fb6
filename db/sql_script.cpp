/*
 * Splits a schema script into statements and runs them in order on a connection. split walks the
 * text once, copying quoted text whole, dropping comments and cutting at the current terminator. A
 * statement of the form SET TERM x changes the terminator and is not returned. run executes each
 * piece and rethrows a DbError with the failing statement's first 200 characters added.
 */
#include "db/sql_script.h"

#include "db/connection.h"
#include "db/db_error.h"

#include <QRegularExpression>

namespace SqlScript {

QStringList split(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    auto flush = [&] {
        const QString s = current.trimmed();
        current.clear();
        if (s.isEmpty())
            return;
        // With terminator ";", the text "SET TERM ^ ;" is cut at ";" into "SET TERM ^", which sets
        // "^". Later "SET TERM ; ^" is cut at "^" and sets ";" again.
        static const QRegularExpression setTerm(
            QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(s);
        if (m.hasMatch())
            terminator = m.captured(1);
        else
            statements << s;
    };
    while (i < n) {
        const QChar c = script[i];
        // An unclosed quote takes the rest of the script verbatim, so a terminator after it is
        // never seen.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = script.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            current += QStringView(script).mid(i, stop - i);
            i = stop;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            const qsizetype end = script.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
            // The newline keeps the words on either side of a line comment apart.
            current += u'\n';
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += u' ';
        } else if (QStringView(script).mid(i).startsWith(terminator)) {
            i += terminator.size();
            flush();
        } else {
            current += c;
            ++i;
        }
    }
    flush();
    return statements;
}

void run(Connection& connection, const QString& script)
{
    for (const QString& statement : split(script)) {
        try {
            connection.executeImmediate(statement);
        } catch (const DbError& e) {
            throw DbError(
                QStringLiteral("Şema cümlesi çalıştırılamadı:\n%1\n\n%2").arg(statement.left(200), e.engineText()),
                e.gdsCode(), e.engineText());
        }
    }
}

} // namespace SqlScript
