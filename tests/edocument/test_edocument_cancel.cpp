#include "db/db_error.h"
#include "documents/service/document_service.h"
#include "edocument/edocument_cancel.h"
#include "edocument/edocument_export.h"
#include "edocument_fixture.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using Kind = DocumentService::Kind;
Q_DECLARE_METATYPE(Kind)

// An exported document is sealed by the database until its e-document is cancelled: every
// change of what it shows is refused in the trigger's Turkish words, and the cancellation is
// the one way back. Real company databases; exports made by SQL (the header's identity columns
// are free while it has no number) or by the export itself where the next number matters.
class TestEDocumentCancel : public QObject {
    Q_OBJECT

    EDocumentFixture f;

    struct Names {
        QString header;
        QString lines;
        QString link;
        QString lineGenerator;
    };
    static Names names(Kind kind)
    {
        const auto& info = DocumentService::kindInfo(kind);
        return { info.headerTable, info.lineTable, info.linkColumn,
            kind == Kind::Invoice ? QStringLiteral("GEN_SATIS_FATURASI_ALT_ID")
                                  : QStringLiteral("GEN_IRSALIYE_ALT_ID") };
    }

    static QString sealed(const QString& number)
    {
        return QStringLiteral("Bu belge e-Belge olarak oluşturuldu (%1); değiştirilemez.").arg(number);
    }

    int m_product = 0;

    // A committed document of the kind with two lines, ready for an export.
    int makeDocument(Kind kind)
    {
        const int customer = f.addCustomer({});
        m_product = f.addProduct(
            QStringLiteral("SİMİT"), QStringLiteral("10"), QStringLiteral("7.5"), QStringLiteral("adet"));
        const int other
            = f.addProduct(QStringLiteral("AYRAN"), QStringLiteral("20"), QStringLiteral("12"), QStringLiteral("adet"));
        const int id = f.addDocument(kind == Kind::Invoice, customer,
            { { m_product, QStringLiteral("4") }, { other, QStringLiteral("2"), QStringLiteral("10") } });
        if (kind == Kind::Waybill)
            f.setDriver(id);
        f.commit();
        return id;
    }

    // The document as an export leaves it: its number, UUID and profile, and its counter raised.
    void sealBySql(Kind kind, int id, const QString& number, const QString& uuid)
    {
        f.exec(QStringLiteral("UPDATE %1 SET EBELGE_NO = :NO, EBELGE_ETTN = :U, EBELGE_PROFIL = :P WHERE ID = :ID")
                   .arg(names(kind).header),
            { { QStringLiteral("NO"), number }, { QStringLiteral("U"), uuid },
                { QStringLiteral("P"),
                    kind == Kind::Invoice ? QStringLiteral("EARSIVFATURA") : QStringLiteral("TEMELIRSALIYE") },
                { QStringLiteral("ID"), id } });
        f.exec(QStringLiteral("INSERT INTO EBELGE_SAYAC (BELGE, ONEK, YIL, SON_NO) VALUES (:B, 'KRV', 2026, 1)"),
            { { QStringLiteral("B"), kind == Kind::Invoice ? QStringLiteral("F") : QStringLiteral("I") } });
        f.commit();
    }

    // What another attachment sees, every column as text ("<null>" for none).
    QStringList committed(const QString& sql)
    {
        Connection other;
        other.open(f.companyPath);
        Transaction tr(&other);
        Statement s(&other, &tr);
        s.setSql(sql);
        s.open();
        QStringList rows;
        while (s.fetch()) {
            QStringList cells;
            for (int c = 0; c < s.columnCount(); ++c) {
                const QVariant v = s.value(c);
                cells << (v.isNull()                             ? QStringLiteral("<null>")
                        : v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().normalized().toString()
                                                                 : v.toString().trimmed());
            }
            rows << cells.join(u'|');
        }
        s.close();
        tr.commit();
        other.close();
        return rows;
    }

    QString refusal(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }

    static void addKinds()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("invoice") << Kind::Invoice;
        QTest::newRow("waybill") << Kind::Waybill;
    }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Every column of the cancellation, the document unsealed (and editable), the counter as
    // it was; exported again, the document gets a new number and UUID, and a second
    // cancellation records that one.
    void aCancellationIsRecordedAndUnseals_data() { addKinds(); }
    void aCancellationIsRecordedAndUnseals()
    {
        QFETCH(Kind, kind);
        const Names n = names(kind);
        const int id = makeDocument(kind);
        const QString uuid = QStringLiteral("0B4E8E7A-2F6C-4A57-9D43-1C1A6F1D2E01");
        sealBySql(kind, id, QStringLiteral("KRV2026000000001"), uuid);
        const QStringList shown = committed(
            QStringLiteral("SELECT SERI, EVRAK_NO, TARIH, CARI_KODU, UNVANI, GENEL_TOPLAM FROM %1 WHERE ID = %2")
                .arg(n.header)
                .arg(id));
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown[0].contains(QStringLiteral("<null>")));

        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        const auto c = EDocumentCancel(*f.dm).cancel(
            kind, id, QStringLiteral("  Alıcı ünvanı yanlış yazıldı; şoför değişti.  "), QStringLiteral("ayşe"));
        const QDateTime after = QDateTime::currentDateTime().addSecs(2);
        QCOMPARE(c.number, QStringLiteral("KRV2026000000001"));
        QCOMPARE(c.uuid, uuid);
        const QString series = shown[0].section(u'|', 0, 0);
        const QString number = shown[0].section(u'|', 1, 1);
        QCOMPARE(c.document,
            QStringLiteral("%1 %2/%3")
                .arg(kind == Kind::Invoice ? QStringLiteral("Fatura") : QStringLiteral("İrsaliye"), series, number));

        const QStringList rows = committed(QStringLiteral(
            "SELECT BELGE, BELGE_ID, SERI, EVRAK_NO, EBELGE_NO, EBELGE_ETTN, EBELGE_PROFIL, BELGE_TARIHI, "
            "CARI_KODU, UNVANI, GENEL_TOPLAM, KULLANICI, NEDEN FROM EBELGE_IPTAL"));
        const QString expected = QStringList { kind == Kind::Invoice ? QStringLiteral("F") : QStringLiteral("I"),
            QString::number(id), series, number, QStringLiteral("KRV2026000000001"), uuid,
            kind == Kind::Invoice ? QStringLiteral("EARSIVFATURA") : QStringLiteral("TEMELIRSALIYE"),
            shown[0].section(u'|', 2, 5), QStringLiteral("ayşe"),
            QStringLiteral("Alıcı ünvanı yanlış yazıldı; şoför değişti.") }
                                     .join(u'|');
        QCOMPARE(rows, QStringList { expected });
        const QList<EDocumentCancel::Record> records = EDocumentCancel(*f.dm).cancellations(kind, id);
        QCOMPARE(records.size(), 1);
        QVERIFY2(records[0].cancelledAt >= before && records[0].cancelledAt <= after,
            qPrintable(records[0].cancelledAt.toString(Qt::ISODateWithMs)));
        QCOMPARE(records[0].total.normalized().toString(), shown[0].section(u'|', 5, 5));

        // Unsealed: no identity left, and the lines change again.
        QCOMPARE(committed(QStringLiteral("SELECT EBELGE_NO, EBELGE_ETTN, EBELGE_PROFIL, EBELGE_DEGISTI FROM %1 "
                                          "WHERE ID = %2")
                               .arg(n.header)
                               .arg(id)),
            QStringList { QStringLiteral("<null>|<null>|<null>|0") });
        f.exec(QStringLiteral("UPDATE %1 SET MIKTAR = 5 WHERE %2 = %3 AND STOK_KART_ID = %4")
                   .arg(n.lines, n.link)
                   .arg(id)
                   .arg(m_product));
        f.commit();
        // The cancelled number stays used.
        QCOMPARE(committed(QStringLiteral("SELECT SON_NO FROM EBELGE_SAYAC")), QStringList { QStringLiteral("1") });

        // Exported again: a number and UUID of its own, never the cancelled ones; cancelled
        // again, that number is recorded beside the first.
        QTemporaryDir out;
        Connection directory;
        directory.open(f.directoryPath);
        EDocumentExport exporter(*f.dm, EDocumentExport::readSeller(directory, 1));
        directory.close();
        const EDocumentExport::Written again = exporter.exportDocument(kind, id, out.path());
        QVERIFY(!again.number.isEmpty());
        QVERIFY(again.number != QStringLiteral("KRV2026000000001"));
        QVERIFY(again.uuid.compare(uuid, Qt::CaseInsensitive) != 0);
        QCOMPARE(committed(QStringLiteral("SELECT EBELGE_NO FROM %1 WHERE ID = %2").arg(n.header).arg(id)),
            QStringList { again.number });
        QVERIFY(committed(QStringLiteral("SELECT MIN(SON_NO) FROM EBELGE_SAYAC")).value(0).toInt() >= 1);

        const auto second = EDocumentCancel(*f.dm).cancel(kind, id, QStringLiteral("Miktar düzeltildi"), {});
        QCOMPARE(second.number, again.number);
        QCOMPARE(committed(QStringLiteral("SELECT EBELGE_NO, EBELGE_ETTN, KULLANICI, NEDEN FROM EBELGE_IPTAL "
                                          "WHERE BELGE_ID = %1 ORDER BY ID")
                               .arg(id)),
            (QStringList {
                QStringLiteral("KRV2026000000001|%1|ayşe|Alıcı ünvanı yanlış yazıldı; şoför değişti.").arg(uuid),
                QStringLiteral("%1|%2|<null>|Miktar düzeltildi").arg(again.number, again.uuid) }));
        QCOMPARE(committed(QStringLiteral("SELECT EBELGE_NO FROM %1 WHERE ID = %2").arg(n.header).arg(id)),
            QStringList { QStringLiteral("<null>") });
    }

    // What is refused leaves the document sealed and records nothing.
    void refusalsLeaveTheDocumentAsItWas_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("exported");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message"); // part of the refusal; empty: accepted
        for (const Kind kind : { Kind::Invoice, Kind::Waybill }) {
            const char* k = kind == Kind::Invoice ? "invoice" : "waybill";
            QTest::addRow("%s, not exported", k)
                << kind << false << QStringLiteral("Yanlış") << QStringLiteral("e-Belge olarak oluşturulmamış");
            QTest::addRow("%s, empty reason", k) << kind << true << QString() << QStringLiteral("nedeni yazılmalı");
            QTest::addRow("%s, blank reason", k)
                << kind << true << QStringLiteral(" \n\t ") << QStringLiteral("nedeni yazılmalı");
            QTest::addRow("%s, reason of 501 characters", k)
                << kind << true << QString(501, u'ş') << QStringLiteral("en çok 500 karakter");
        }
        // The column counts characters: 500 Turkish letters (1000 bytes) fit.
        QTest::newRow("invoice, reason of 500 characters") << Kind::Invoice << true << QString(500, u'ğ') << QString();
    }
    void refusalsLeaveTheDocumentAsItWas()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, exported);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        const int id = makeDocument(kind);
        if (exported)
            sealBySql(kind, id, QStringLiteral("KRV2026000000007"), QStringLiteral("UUID-7"));
        const QString numberSql
            = QStringLiteral("SELECT EBELGE_NO FROM %1 WHERE ID = %2").arg(names(kind).header).arg(id);
        const QString error = refusal([&] { EDocumentCancel(*f.dm).cancel(kind, id, reason, QStringLiteral("ayşe")); });
        if (message.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(committed(QStringLiteral("SELECT CHAR_LENGTH(NEDEN) FROM EBELGE_IPTAL")),
                QStringList { QString::number(reason.size()) });
            return;
        }
        QVERIFY2(error.contains(message), qPrintable(error));
        if (!exported)
            QVERIFY2(error.startsWith(kind == Kind::Invoice ? QStringLiteral("Fatura ") : QStringLiteral("İrsaliye ")),
                qPrintable(error));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_IPTAL")), QStringList { QStringLiteral("0") });
        QCOMPARE(committed(numberSql),
            QStringList { exported ? QStringLiteral("KRV2026000000007") : QStringLiteral("<null>") });
    }

    void anUnknownDocumentIsRefused()
    {
        const QString error
            = refusal([&] { EDocumentCancel(*f.dm).cancel(Kind::Invoice, 4711, QStringLiteral("x"), {}); });
        QCOMPARE(error, QStringLiteral("Fatura bulunamadı: 4711"));
    }

    // Another desktop's unsaved change holds the header: refused in words within seconds,
    // nothing recorded; once it lets go, the cancellation goes through.
    void aDocumentHeldElsewhereIsRefusedWithinSeconds_data() { addKinds(); }
    void aDocumentHeldElsewhereIsRefusedWithinSeconds()
    {
        QFETCH(Kind, kind);
        const int id = makeDocument(kind);
        sealBySql(kind, id, QStringLiteral("KRV2026000000003"), QStringLiteral("UUID-3"));
        const QString name = committed(
            QStringLiteral("SELECT SERI || '/' || EVRAK_NO FROM %1 WHERE ID = %2").arg(names(kind).header).arg(id))
                                 .value(0);
        Connection other;
        other.open(f.companyPath);
        Transaction held(&other);
        // The invoiced mark is what a sealed waybill may still change; an invoice's header
        // written back unchanged holds its row just the same.
        held.executeImmediate(QStringLiteral("UPDATE %1 SET EBELGE_DEGISTI = EBELGE_DEGISTI WHERE ID = %2")
                                  .arg(names(kind).header)
                                  .arg(id));

        QElapsedTimer clock;
        clock.start();
        const QString error = refusal([&] { EDocumentCancel(*f.dm).cancel(kind, id, QStringLiteral("Tekrar"), {}); });
        const qint64 waited = clock.elapsed();
        QCOMPARE(error,
            EDocumentCancel::heldText(
                (kind == Kind::Invoice ? QStringLiteral("Fatura ") : QStringLiteral("İrsaliye ")) + name));
        QVERIFY(error.contains(QStringLiteral("başka bir masaüstünde açık")));
        QVERIFY2(waited < 10000, qPrintable(QString::number(waited)));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_IPTAL")), QStringList { QStringLiteral("0") });

        held.rollback();
        other.close();
        QCOMPARE(EDocumentCancel(*f.dm).cancel(kind, id, QStringLiteral("Tekrar"), {}).number,
            QStringLiteral("KRV2026000000003"));
    }

    // The seal through plain SQL, as any client would try it: each change of what the
    // e-document shows is refused in the trigger's words; what leaves it as it was passes.
    void theSealHoldsAgainstPlainSql_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("sql"); // {UST}, {ALT}, {BAG}, {GEN}, :ID, :STOK
        QTest::addColumn<QString>("refusal"); // değiştirilemez / silinemez; empty: passes
        const QString changed = QStringLiteral("değiştirilemez");
        for (const Kind kind : { Kind::Invoice, Kind::Waybill }) {
            const char* k = kind == Kind::Invoice ? "invoice" : "waybill";
            QTest::addRow("%s: header field", k)
                << kind << "UPDATE {UST} SET OZEL_KOD = 'BAŞKA' WHERE ID = :ID" << changed;
            QTest::addRow("%s: header date", k)
                << kind << "UPDATE {UST} SET TARIH = TARIH - 1 WHERE ID = :ID" << changed;
            QTest::addRow("%s: header customer copy", k)
                << kind << "UPDATE {UST} SET UNVANI = 'Başka A.Ş.' WHERE ID = :ID" << changed;
            QTest::addRow("%s: line changed", k)
                << kind << "UPDATE {ALT} SET MIKTAR = MIKTAR + 1 WHERE {BAG} = :ID" << changed;
            QTest::addRow("%s: line added", k) << kind
                                               << "INSERT INTO {ALT} (ID, {BAG}, STOK_KART_ID, MIKTAR) VALUES "
                                                  "(NEXT VALUE FOR {GEN}, :ID, :STOK, 1)"
                                               << changed;
            QTest::addRow("%s: line deleted", k) << kind << "DELETE FROM {ALT} WHERE {BAG} = :ID" << changed;
            QTest::addRow("%s: header deleted", k)
                << kind << "DELETE FROM {UST} WHERE ID = :ID" << QStringLiteral("silinemez");
            QTest::addRow("%s: header written back as it was", k)
                << kind
                << "UPDATE {UST} SET OZEL_KOD = OZEL_KOD, TARIH = TARIH, SAAT = SAAT, UNVANI = UNVANI, "
                   "CARI_KART_ID = CARI_KART_ID, GENEL_TOPLAM = GENEL_TOPLAM WHERE ID = :ID"
                << QString();
            QTest::addRow("%s: lines written back as they were", k)
                << kind << "UPDATE {ALT} SET MIKTAR = MIKTAR, BIRIM_FIYAT = BIRIM_FIYAT WHERE {BAG} = :ID" << QString();
        }
        QTest::newRow("waybill: transport")
            << Kind::Waybill << "UPDATE {UST} SET SOFOR_ADI = 'Veli' WHERE ID = :ID" << changed;
        QTest::newRow("waybill: invoiced mark")
            << Kind::Waybill << "UPDATE {UST} SET FATURA_IRSALIYE = 'F', FATURA_ID = 99 WHERE ID = :ID" << QString();
    }
    void theSealHoldsAgainstPlainSql()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        const Names n = names(kind);
        const int id = makeDocument(kind);
        sealBySql(kind, id, QStringLiteral("KRV2026000000042"), QStringLiteral("UUID-42"));
        // The waybill's transport too; the invoice has none.
        const QString own = kind == Kind::Waybill ? QStringLiteral("SOFOR_ADI") : QStringLiteral("CARI_KODU");
        const QString headerSql
            = QStringLiteral("SELECT SERI, EVRAK_NO, TARIH, SAAT, OZEL_KOD, UNVANI, %1, GENEL_TOPLAM, "
                             "EBELGE_NO, EBELGE_ETTN FROM %2 WHERE ID = %3")
                  .arg(own, n.header)
                  .arg(id);
        const QString linesSql = QStringLiteral("SELECT ID, STOK_KART_ID, MIKTAR, BIRIM_FIYAT, KDVLI_MATRAH FROM %1 "
                                                "WHERE %2 = %3 ORDER BY ID")
                                     .arg(n.lines, n.link)
                                     .arg(id);
        const QStringList headerBefore = committed(headerSql);
        const QStringList linesBefore = committed(linesSql);

        sql.replace(QStringLiteral("{UST}"), n.header)
            .replace(QStringLiteral("{ALT}"), n.lines)
            .replace(QStringLiteral("{BAG}"), n.link)
            .replace(QStringLiteral("{GEN}"), n.lineGenerator);
        QVariantHash params { { QStringLiteral("ID"), id } };
        if (sql.contains(QStringLiteral(":STOK")))
            params.insert(QStringLiteral("STOK"), m_product);
        QString error;
        try {
            f.exec(sql, params);
            f.commit();
        } catch (const DbError& e) {
            error = e.message();
            f.dm->Transaction->rollbackRetaining();
        }
        if (refusal.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
        } else {
            QCOMPARE(error, QStringLiteral("Bu belge e-Belge olarak oluşturuldu (KRV2026000000042); %1.").arg(refusal));
            if (refusal == u"değiştirilemez")
                QCOMPARE(error, sealed(QStringLiteral("KRV2026000000042")));
        }
        // Either way the e-document is what it was.
        QCOMPARE(committed(headerSql), headerBefore);
        QCOMPARE(committed(linesSql), linesBefore);
    }

    // A client dropping the identity without a recorded cancellation keeps it.
    void theIdentityGoesOnlyByACancellation_data() { addKinds(); }
    void theIdentityGoesOnlyByACancellation()
    {
        QFETCH(Kind, kind);
        const int id = makeDocument(kind);
        sealBySql(kind, id, QStringLiteral("KRV2026000000005"), QStringLiteral("UUID-5"));
        f.exec(QStringLiteral("UPDATE %1 SET EBELGE_NO = NULL, EBELGE_ETTN = NULL, EBELGE_PROFIL = NULL WHERE ID = %2")
                   .arg(names(kind).header)
                   .arg(id));
        f.commit();
        QCOMPARE(committed(QStringLiteral("SELECT EBELGE_NO, EBELGE_ETTN, EBELGE_PROFIL FROM %1 WHERE ID = %2")
                               .arg(names(kind).header)
                               .arg(id)),
            QStringList {
                QStringLiteral("KRV2026000000005|UUID-5|%1")
                    .arg(kind == Kind::Invoice ? QStringLiteral("EARSIVFATURA") : QStringLiteral("TEMELIRSALIYE")) });
    }
};

QTEST_GUILESS_MAIN(TestEDocumentCancel)
#include "test_edocument_cancel.moc"
