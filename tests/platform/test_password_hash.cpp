/*
 * Checks the static functions of PasswordHash. hash must produce argon2id strings with a random
 * salt, verify must accept only the exact original password against a well-formed hash, isHash
 * must recognise only the argon2id prefix form, and randomPassword must give ASCII letters and
 * digits without look-alike characters. Data-driven slots get their rows through QFETCH; no state
 * is shared between tests.
 */
#include "platform/password_hash.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPasswordHash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hashAndVerify_data();
    void hashAndVerify();
    void sameWordHashesDiffer();
    void nonHashesNeverVerify_data();
    void nonHashesNeverVerify();
    void isHash_data();
    void isHash();
    void randomPassword_data();
    void randomPassword();
};

void TestPasswordHash::hashAndVerify_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("wrong");

    QTest::newRow("ascii") << u"gizli123"_s << u"Gizli123"_s;
    QTest::newRow("turkish letters") << u"Şifre_ığüşöçİ"_s << u"Sifre_igusocI"_s;
    // The trailing blank is part of the password and is not trimmed before hashing.
    QTest::newRow("trailing blank matters") << u"parola "_s << u"parola"_s;
    // An empty password still hashes and verifies, while a single blank must not match it.
    QTest::newRow("empty") << QString() << u" "_s;
    // The wrong word differs only in the 500th character, so that character must count when
    // verifying.
    QTest::newRow("long") << QString(500, u'ğ') << QString(499, u'ğ');
}

void TestPasswordHash::hashAndVerify()
{
    QFETCH(QString, password);
    QFETCH(QString, wrong);

    const QString stored = PasswordHash::hash(password);
    // Every hash starts with the argon2id identifier, the same prefix isHash requires.
    QVERIFY(stored.startsWith(u"$argon2id$"_s));
    QVERIFY(PasswordHash::isHash(stored));
    QVERIFY(PasswordHash::verify(stored, password));
    QVERIFY(!PasswordHash::verify(stored, wrong));
}

void TestPasswordHash::sameWordHashesDiffer()
{
    const QString first = PasswordHash::hash(u"aynı"_s);
    const QString second = PasswordHash::hash(u"aynı"_s);
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second); // random salt
    QVERIFY(PasswordHash::verify(first, u"aynı"_s));
    QVERIFY(PasswordHash::verify(second, u"aynı"_s));
}

void TestPasswordHash::nonHashesNeverVerify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("plain");

    // One real hash, made while building the rows; the rows below damage it in different ways.
    const QString good = PasswordHash::hash(u"gizli"_s);
    // A stored value equal to the typed password as plain text must not verify, since it is not a
    // hash.
    QTest::newRow("legacy plain equal") << u"gizli"_s << u"gizli"_s;
    QTest::newRow("empty stored and typed") << QString() << QString();
    QTest::newRow("truncated hash") << good.left(good.size() - 5) << u"gizli"_s;
    QTest::newRow("hash with a changed letter")
        << good.left(good.size() - 1) + (good.endsWith(u'A') ? u'B' : u'A') << u"gizli"_s;
    // The right prefix followed by 300 characters of filler is not a valid hash.
    QTest::newRow("oversized") << u"$argon2id$"_s + QString(300, u'x') << u"gizli"_s;
    QTest::newRow("prefix only") << u"$argon2id$"_s << u"gizli"_s;
}

void TestPasswordHash::nonHashesNeverVerify()
{
    QFETCH(QString, stored);
    QFETCH(QString, plain);
    QVERIFY(!PasswordHash::verify(stored, plain));
}

void TestPasswordHash::isHash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("expected");

    // The salt and hash fields are made up, so isHash judges the form of the string, not whether
    // it came from hash.
    QTest::newRow("argon2id") << u"$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"_s << true;
    QTest::newRow("legacy plain") << u"gizli"_s << false;
    QTest::newRow("empty") << QString() << false;
    // The argon2i variant does not count; only argon2id does.
    QTest::newRow("argon2i") << u"$argon2i$v=19$m=32768,t=4,p=1$c2FsdA$aGFzaA"_s << false;
    // A leading blank is not trimmed away.
    QTest::newRow("leading blank") << u" $argon2id$v=19"_s << false;
}

void TestPasswordHash::isHash()
{
    QFETCH(QString, stored);
    QFETCH(bool, expected);
    QCOMPARE(PasswordHash::isHash(stored), expected);
}

void TestPasswordHash::randomPassword_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expectedLength");

    QTest::newRow("default") << 12 << 12;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("long") << 2000 << 2000;
    QTest::newRow("zero") << 0 << 0;
    // A negative length gives an empty password.
    QTest::newRow("negative") << -3 << 0;
}

void TestPasswordHash::randomPassword()
{
    QFETCH(int, length);
    QFETCH(int, expectedLength);

    const QString password = PasswordHash::randomPassword(length);
    QCOMPARE(password.size(), expectedLength);
    QSet<QChar> seen;
    for (const QChar c : password) {
        QVERIFY2(c.unicode() < 128 && c.isLetterOrNumber(), qPrintable(password));
        QVERIFY2(!u"0O1lI"_s.contains(c), qPrintable(password));
        seen.insert(c);
    }
    // 26 + 26 + 10 = 62 ASCII letters and digits, minus the five look-alikes, leaves 57; 2000
    // draws are expected to hit each of them.
    if (length >= 2000) {
        // Every letter of the alphabet turns up in a long sample, none of the look-alikes.
        QCOMPARE(seen.size(), 57);
    }
    // Two 12-character passwords from separate calls must differ.
    if (length == 12)
        QVERIFY(password != PasswordHash::randomPassword(length));
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "test_password_hash.moc"
