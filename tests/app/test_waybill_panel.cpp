/*
 * Exercises the main window's panel of waybills waiting to be invoiced, against a test company
 * database held by DocumentFixture. For each test, init sets up the fixture and creates a new
 * TFRMANAFORM; cleanup deletes the window before tearing the fixture down. Tests add customers,
 * products and open waybills through the fixture. They then drive the panel by clicking its named
 * buttons or by calling listOpenWaybills and invoiceListedCustomer, and read the listed IDs from
 * the window's waybill DataSet. Modal dialogs the window opens are passed to the fixture's modal
 * callback, which plays the user's part and returns the dialog result, while shown messages
 * collect in f.messages.
 */
#include "app/frm_anaform.h"
#include "documents/frm_irsaliye_giris.h"
#include "documents/service/document_texts.h"
#include "tests/documents/document_fixture.h"
#include "tests/documents/waybill_helpers.h"
#include "xls/xls_reader.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <tuple>

// The main window's panel of waybills waiting to be invoiced: the two lists, "Kayıt Ara" and
// the batch invoicing with the invoice form it opens.
class TestWaybillPanel : public QObject {
    Q_OBJECT

    DocumentFixture f;
    // A QPointer, so it reads as null if something else deletes the window first; cleanup deletes
    // whatever it still points to.
    QPointer<TFRMANAFORM> m_window;

    // committedOnly chooses the fixture's committed read, otherwise its pending read; the value of
    // the TANIMLAR invoice number counter is taken from the first row.
    QString counter(bool committedOnly)
    {
        const QString sql = QStringLiteral("SELECT FATURA_NO FROM TANIMLAR");
        return (committedOnly ? f.committed(sql) : f.pending(sql)).value(0);
    }

    QList<int> listedWaybills() const
    {
        QList<int> out;
        DataSet* ds = m_window->waybills();
        // An inactive DataSet means no list has been read yet, and that gives an empty result.
        if (!ds->isActive())
            return out;
        // The ID column is looked up by name once, then read row by row in the panel's own order,
        // so comparisons check the ordering as well.
        const int c = ds->fieldIndex(QStringLiteral("ID"));
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, c).toInt();
        return out;
    }

    // Looks the button up by objectName. A missing button gives null, and theButtons reports it by
    // name.
    QPushButton* button(const QString& name) const { return m_window->findChild<QPushButton*>(name); }

private Q_SLOTS:
    void init()
    {
        f.setUp();
        // The window is built on the fixture's company module, so the panel sees what the fixture
        // writes and commits.
        m_window = new TFRMANAFORM(f.company->company());
    }
    void cleanup()
    {
        // The window is deleted first, while the fixture's database it works on still exists.
        delete m_window;
        f.tearDown();
    }

    void theButtons()
    {
        for (const QString& name : { QStringLiteral("btnFaturalandirilacak"), QStringLiteral("btn7Gun"),
                 QStringLiteral("btnFaturalandir"), QStringLiteral("btnKayitAra"), QStringLiteral("btnExcel") }) {
            QVERIFY2(button(name), qPrintable(name));
            QVERIFY2(button(name)->isEnabled(), qPrintable(name));
        }
        // Constructing the window reads no list; the panel fills only when shown or when a list
        // button is pressed.
        QVERIFY(!m_window->waybills()->isActive());
    }

    // The window opens on the waybills waiting to be invoiced, of every customer, in the
    // customers' and dates' order.
    void openWaybillsShowWhenTheWindowOpens()
    {
        const int ahmet = f.addCustomer(QStringLiteral("AHMET"));
        const int mehmet = f.addCustomer(QStringLiteral("MEHMET"));
        // The last argument counts days ago: the later waybill is 1 day old and the earlier one 3
        // days old.
        const int later = addOpenWaybill(f, mehmet, {}, 1);
        const int earlier = addOpenWaybill(f, mehmet, {}, 3);
        const int ahmets = addOpenWaybill(f, ahmet, {}, 0);
        const int invoiced = addOpenWaybill(f, ahmet, {}, 2);
        // Once marked F, this waybill counts as invoiced and must stay out of the list.
        f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = 'F' WHERE ID = %1").arg(invoiced));
        f.commit();
        QVERIFY(!m_window->waybills()->isActive());
        m_window->show();
        // Ordered by customer, then by date: the first-added customer's waybill comes first, then
        // the other customer's older one before its newer one.
        QCOMPARE(listedWaybills(), (QList<int> { ahmets, earlier, later }));
        // The view's model holds the same three rows as the DataSet.
        QCOMPARE(m_window->waybillList()->view()->model()->rowCount(), 3);
        QVERIFY(f.messages.isEmpty());
    }

    // A waybill saved in the waybill form is waiting to be invoiced in the panel at once; one
    // cancelled there is not. The list shown last ("7 Gün" here) stays the one shown.
    void savedWaybillShowsInThePanel_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("weekList");
        QTest::newRow("saved") << true << false;
        QTest::newRow("saved, week's list") << true << true;
        QTest::newRow("cancelled") << false << false;
    }
    void savedWaybillShowsInThePanel()
    {
        QFETCH(bool, saved);
        QFETCH(bool, weekList);
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int customer
            = f.addCustomer(QStringLiteral("AHMET"), { { product, QStringLiteral("2"), QStringLiteral("5") } });
        // Twenty days old, so it is in the full list but outside the seven-day list; this is what
        // makes the two lists differ.
        const int old = addOpenWaybill(f, customer, {}, 20);
        m_window->show();
        if (weekList)
            QTest::mouseClick(button(QStringLiteral("btn7Gun")), Qt::LeftButton);
        QCOMPARE(listedWaybills(), weekList ? QList<int>() : QList<int> { old });
        int added = 0;
        // Plays the waybill form: picks the customer, adds a document and records its header ID,
        // then saves or cancels. Any other dialog, or a failed step, is rejected.
        f.modal = [&](QDialog* dialog) {
            auto* form = qobject_cast<TFrm_Irsaliye_Giris*>(dialog);
            if (!form)
                return int(QDialog::Rejected);
            form->show();
            if (!f.selectCustomer(customer) || !form->addDocument())
                return int(QDialog::Rejected);
            // Read before save or cancel, while the header row still holds the new document.
            added = f.dm().Tbl_Irsaliye_Ust->field(QStringLiteral("ID")).asInteger();
            // On success, the form's own result is returned, as if the form had closed itself.
            if (saved ? form->save() : form->cancel())
                return form->result();
            return int(QDialog::Rejected);
        };
        // Opens the waybill form through the window's command, which runs the dialog through
        // f.modal.
        m_window->runCommand(TFRMANAFORM::Irsaliye);
        QVERIFY(added > 0);
        QList<int> expected;
        // The old waybill is expected only on the full list, and the new one only if it was saved.
        // The new one appears at once, with no further click.
        if (!weekList)
            expected << old;
        if (saved)
            expected << added;
        QCOMPARE(listedWaybills(), expected);
        // "İptal" of a new waybill asks first; the answer was Yes.
        QCOMPARE(f.messages.size(), saved ? 0 : 1);
    }

    void theListsByDate_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("state"); // open or invoiced
        QTest::addColumn<bool>("inAll");
        QTest::addColumn<bool>("inWeek");
        QTest::newRow("today") << 0 << true << true << true;
        QTest::newRow("seven days ago") << 7 << true << true << true;
        // Seven days is still inside the week's list but eight is not, so the seven-day limit is
        // inclusive.
        QTest::newRow("eight days ago") << 8 << true << true << false;
        QTest::newRow("twenty days ago") << 20 << true << true << false;
        // A waybill dated three days ahead still counts in the seven-day list.
        QTest::newRow("dated later") << -3 << true << true << true;
        // An invoiced waybill appears in neither list.
        QTest::newRow("invoiced, today") << 0 << false << false << false;
    }

    void theListsByDate()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, state);
        QFETCH(bool, inAll);
        QFETCH(bool, inWeek);
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        // A waybill dated today must be in both lists, which shows that each list actually loaded.
        const int reference = addOpenWaybill(f, customer, {}, 0);
        const int waybill = addOpenWaybill(f, customer, {}, daysAgo);
        if (!state) {
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = 'F' WHERE ID = %1").arg(waybill));
            f.commit();
        }
        // The full list is read first, then the seven-day list on the same window.
        QTest::mouseClick(button(QStringLiteral("btnFaturalandirilacak")), Qt::LeftButton);
        QCOMPARE(listedWaybills().contains(waybill), inAll);
        QVERIFY(listedWaybills().contains(reference));
        QTest::mouseClick(button(QStringLiteral("btn7Gun")), Qt::LeftButton);
        QCOMPARE(listedWaybills().contains(waybill), inWeek);
        QVERIFY(listedWaybills().contains(reference));
        QVERIFY(f.messages.isEmpty());
    }

    void excelSavesTheListShown()
    {
        const int customer = f.addCustomer(QStringLiteral("ŞİŞLİ BÜFE"));
        addOpenWaybill(f, customer, {}, 1);
        addOpenWaybill(f, customer, {}, 20); // outside the seven days
        QTemporaryDir dir;
        // The user types a .txt name, but the check below opens the same name with .xls, so the
        // saved file takes the Excel extension.
        const QString typed = dir.filePath(QStringLiteral("açık irsaliyeler.txt"));
        // Answers the file dialog with that path; the responder is removed right after, so later
        // tests do not get it.
        MessageService::setFileResponder([&typed](const MessageService::FileRequest&) { return typed; });
        QTest::mouseClick(button(QStringLiteral("btn7Gun")), Qt::LeftButton);
        QTest::mouseClick(button(QStringLiteral("btnExcel")), Qt::LeftButton);
        MessageService::setFileResponder(nullptr);
        XlsReader reader;
        QString error;
        QVERIFY2(reader.open(dir.filePath(QStringLiteral("açık irsaliyeler.xls")), &error), qPrintable(error));
        // Only the week's waybill is saved, matching the list shown rather than all open waybills.
        QCOMPARE(reader.rowCount(), 2); // captions and the one waybill of the week
        // Row 0 holds the captions. In row 1, column 4 is the customer name and column 2 must be
        // stored as a real date cell.
        QCOMPARE(reader.cell(0, 0).value.toString(), QStringLiteral("Seri"));
        QCOMPARE(reader.cell(1, 4).value.toString(), QStringLiteral("ŞİŞLİ BÜFE"));
        QCOMPARE(reader.cell(1, 2).type, XlsReader::Cell::Date);
        QVERIFY(f.messages.isEmpty());
    }

    void theListIsOrderedByCustomerThenDate()
    {
        // By customer ID, whatever the names.
        const int first = f.addCustomer(QStringLiteral("B"));
        // Added second although its name sorts first; the expected order still puts the
        // first-added customer's waybills first.
        const int second = f.addCustomer(QStringLiteral("A"));
        const int b = addOpenWaybill(f, second, {}, 1);
        const int aNew = addOpenWaybill(f, first, {}, 0);
        const int aOld = addOpenWaybill(f, first, {}, 3);
        m_window->listOpenWaybills();
        // Within one customer, the older waybill (3 days) comes before the newer (0 days),
        // followed by the other customer's waybill.
        QCOMPARE(listedWaybills(), (QList<int> { aOld, aNew, b }));
    }

    void kayitAraFocusesTheNumberFilter()
    {
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        addOpenWaybill(f, customer, {});
        m_window->show();
        m_window->activateWindow();
        // Waits until the window is active, since the focus check below needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_window->listOpenWaybills();
        QLineEdit* filter = m_window->waybillList()->filterEditor(QStringLiteral("EVRAK_NO"));
        QVERIFY(filter);
        QLineEdit* other = m_window->waybillList()->filterEditor(QStringLiteral("UNVANI"));
        QVERIFY(other);
        // Sets a filter on another column that matches nothing; Kayıt Ara must clear it.
        other->setText(QStringLiteral("YOK"));
        QTest::mouseClick(button(QStringLiteral("btnKayitAra")), Qt::LeftButton);
        QVERIFY(other->text().isEmpty());
        // Focus lands in the number filter, and with the other filter cleared, the single waybill
        // shows again.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(filter));
        QCOMPARE(m_window->waybills()->recordCount(), 1);
    }

    void withoutRowsNothingIsInvoiced_data()
    {
        QTest::addColumn<bool>("fillFirst");
        // The button is pressed while the DataSet has never been opened.
        QTest::newRow("before any list") << false;
        // A list was read, but it holds no rows.
        QTest::newRow("empty list") << true;
    }

    void withoutRowsNothingIsInvoiced()
    {
        QFETCH(bool, fillFirst);
        const QString before = counter(false);
        if (fillFirst)
            m_window->listOpenWaybills();
        QTest::mouseClick(button(QStringLiteral("btnFaturalandir")), Qt::LeftButton);
        // Exactly one information message with an OK button; no form opens, no invoice row is
        // written and the counter does not change.
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text, QStringLiteral("Kayıt bulunamadı !"));
        QCOMPARE(f.messages[0].title, QStringLiteral("Bilgi"));
        QCOMPARE(f.messages[0].icon, MessageService::Icon::Information);
        QCOMPARE(f.messages[0].buttons, MessageService::Buttons::Ok);
        QVERIFY(f.modalWindows.isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).isEmpty());
        QCOMPARE(counter(false), before);
    }

    void theBatch_data()
    {
        QTest::addColumn<bool>("weekList");
        QTest::addColumn<bool>("save");
        QTest::newRow("all waybills, Kaydet") << false << true;
        QTest::newRow("all waybills, İptal") << false << false;
        QTest::newRow("seven days, Kaydet") << true << true;
        QTest::newRow("seven days, İptal") << true << false;
    }

    void theBatch()
    {
        QFETCH(bool, weekList);
        QFETCH(bool, save);
        const int p = f.addProduct(QStringLiteral("P"));
        const int q = f.addProduct(QStringLiteral("Q"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int other = f.addCustomer(QStringLiteral("BAŞKA"));
        // The older waybill comes first by ID: its unit price is the merged line's.
        const int old = addOpenWaybill(
            f, customer, { { p, QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("8") } }, 20);
        // A waybill with no lines still belongs to the batch, and saving marks it invoiced.
        const int empty = addOpenWaybill(f, customer, {}, 1);
        // Dated today with two lines: P at a different price and rate, and Q.
        const int recent = addOpenWaybill(f, customer,
            { { p, QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("18") },
                { q, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("1") } },
            0);
        // Another customer's waybill: it is listed, but the batch leaves it out.
        const int others
            = addOpenWaybill(f, other, { { q, QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("8") } }, 0);
        // The committed counter before the batch; saving must raise it by one, and cancelling must
        // leave it as it is.
        const QString before = counter(true);

        // The batch takes the selected customer's waybills whatever list is shown. On the
        // seven-day list, the 20-day-old waybill is not listed, yet the save still marks it.
        if (weekList)
            QTest::mouseClick(button(QStringLiteral("btn7Gun")), Qt::LeftButton);
        else
            QTest::mouseClick(button(QStringLiteral("btnFaturalandirilacak")), Qt::LeftButton);
        const QList<int> listed = listedWaybills();
        QCOMPARE(listed.contains(old), !weekList);
        // Selecting the recent waybill picks its customer as the one to invoice.
        QVERIFY(m_window->waybills()->locate(QStringLiteral("ID"), recent));

        int mode = -1;
        QString page;
        QStringList shownInvoice;
        // Plays the invoice form: records how it was opened, which tab shows, and the header and
        // line count it received, then saves or cancels. A return of -1 marks a save or cancel
        // that failed.
        f.modal = [&](QDialog* dialog) {
            auto* form = qobject_cast<TFrm_Fatura_Giris*>(dialog);
            if (!form)
                return int(QDialog::Rejected);
            mode = int(form->openedFrom());
            form->show();
            page = form->pages()->currentWidget()->objectName();
            DataSet* header = f.dm().Tbl_Fatura_Ust;
            shownInvoice << header->field(QStringLiteral("FATURA_DURUM")).asString()
                         << header->field(QStringLiteral("CARI_KART_ID")).asString()
                         << QString::number(f.dm().Tbl_Fatura_Alt->recordCount());
            const bool done = save ? form->save() : form->cancel();
            return done ? int(save ? QDialog::Accepted : QDialog::Rejected) : -1;
        };
        QTest::mouseClick(button(QStringLiteral("btnFaturalandir")), Qt::LeftButton);

        // No message at all, and the only modal window is the invoice form, opened from invoicing
        // on its cxTabSheet4 page.
        QVERIFY2(f.messages.isEmpty(), f.messages.isEmpty() ? "" : qPrintable(f.messages[0].text));
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("Frm_Fatura_Giris") });
        QCOMPARE(mode, int(OpenedFrom::Invoicing));
        QCOMPARE(page, QStringLiteral("cxTabSheet4"));
        // Status F, the batch's customer and three lines: P at two prices stays two lines, plus Q.
        QCOMPARE(shownInvoice, (QStringList { QStringLiteral("F"), QString::number(customer), QStringLiteral("3") }));

        const QStringList invoices
            = f.committed(QStringLiteral("SELECT ID, FATURA_DURUM, CARI_KART_ID FROM SATIS_FATURASI_UST"));
        const QStringList marks
            = f.committed(QStringLiteral("SELECT ID, FATURA_IRSALIYE, FATURA_ID FROM IRSALIYE_UST ORDER BY ID"));
        if (save) {
            QCOMPARE(invoices.size(), 1);
            // The header's ID; every waybill of the batch, the empty one included, must point at
            // it.
            const QString id = invoices[0].section(u'|', 0, 0);
            QCOMPARE(invoices[0].section(u'|', 1), QStringLiteral("F|%1").arg(customer));
            // P at two prices and rates stays two lines: the invoice is worth its waybills.
            QCOMPARE(f.committed(QStringLiteral(
                         "SELECT STOK_KART_ID, MIKTAR, BIRIM_FIYAT, KDV_ORANI FROM SATIS_FATURASI_ALT ORDER BY ID")),
                (QStringList { QStringLiteral("%1|3|10|8").arg(p), QStringLiteral("%1|2|12|18").arg(p),
                    QStringLiteral("%1|1|7|1").arg(q) }));
            // The invoice totals must equal the sums over all waybills that now point to it.
            QCOMPARE(f.committed(QStringLiteral("SELECT ARA_TOPLAM, KDV_TOPLAM, GENEL_TOPLAM FROM SATIS_FATURASI_UST")),
                f.committed(
                    QStringLiteral("SELECT SUM(ARA_TOPLAM), SUM(KDV_TOPLAM), SUM(GENEL_TOPLAM) FROM IRSALIYE_UST "
                                   "WHERE FATURA_ID = %1")
                        .arg(id)));
            // The other customer's waybill stays I, with a null FATURA_ID.
            QCOMPARE(marks,
                (QStringList { QStringLiteral("%1|F|%2").arg(old).arg(id), QStringLiteral("%1|F|%2").arg(empty).arg(id),
                    QStringLiteral("%1|F|%2").arg(recent).arg(id), QStringLiteral("%1|I|<null>").arg(others) }));
            // Saving takes exactly one number from the counter.
            QCOMPARE(counter(true).toInt(), before.toInt() + 1);
            // After the save the list is read again, and only the other customer's waybill
            // remains.
            QCOMPARE(listedWaybills(), QList<int> { others });
        } else {
            // Cancelling leaves no invoice, not even a pending one. All four waybills stay open,
            // the counter is unchanged and the list is as before.
            QVERIFY(invoices.isEmpty());
            QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).isEmpty());
            QCOMPARE(f.pending(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE FATURA_IRSALIYE = 'I'")),
                QStringList { QStringLiteral("4") });
            QCOMPARE(counter(true), before);
            QCOMPARE(counter(false), before);
            QCOMPARE(listedWaybills(), listed);
        }
    }

    void theBatchTakesTheLowestIdFirst()
    {
        // Stored in the other order than their IDs.
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        // Both IDs are drawn first and the higher one is stored first, so storage order and ID
        // order differ.
        const int lower = f.nextId(QStringLiteral("GEN_IRSALIYE_UST_ID"));
        const int higher = f.nextId(QStringLiteral("GEN_IRSALIYE_UST_ID"));
        addOpenWaybill(
            f, customer, { { p, QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("18") } }, 0, higher);
        addOpenWaybill(
            f, customer, { { p, QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("8") } }, 0, lower);
        m_window->listOpenWaybills();
        QStringList lines;
        f.modal = [&](QDialog* dialog) {
            // Reads the lines while the form is still open, before it is cancelled.
            lines = f.pending(
                QStringLiteral("SELECT MIKTAR, BIRIM_FIYAT, KDV_ORANI FROM SATIS_FATURASI_ALT ORDER BY ID"));
            // A successful cancel maps to Rejected; a failed cancel returns -1.
            return qobject_cast<DocumentForm*>(dialog)->cancel() ? int(QDialog::Rejected) : -1;
        };
        QVERIFY(m_window->invoiceListedCustomer());
        // The lower-ID waybill's line comes first, even though that waybill was stored second.
        QCOMPARE(lines, (QStringList { QStringLiteral("3|10|8"), QStringLiteral("2|12|18") }));
    }

    // A click on a column header sorts the list only by "Seri" or "Saat".
    void onlySeriAndSaatSortOnAClick_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("sorts");
        QTest::newRow("Seri") << QStringLiteral("SERI") << true;
        // The Seri No, date and customer columns must ignore clicks.
        QTest::newRow("Seri No") << QStringLiteral("EVRAK_NO") << false;
        QTest::newRow("Evrak Tarihi") << QStringLiteral("TARIH") << false;
        QTest::newRow("Saat") << QStringLiteral("SAAT") << true;
        QTest::newRow("Müşteri Adı/Ünvanı") << QStringLiteral("UNVANI") << false;
    }

    void onlySeriAndSaatSortOnAClick()
    {
        QFETCH(QString, field);
        QFETCH(bool, sorts);
        // Listed by customer, then date: a, b, c. Every column orders them c, a, b.
        const int first = f.addCustomer(QStringLiteral("ZEYNEP"));
        const int second = f.addCustomer(QStringLiteral("AHMET"));
        const int a = addOpenWaybill(f, first, {}, 2);
        const int b = addOpenWaybill(f, first, {}, 1);
        const int c = addOpenWaybill(f, second, {}, 5);
        // The values are chosen so that sorting by Seri (A, B, C), Seri No (10, 20, 30) or Saat
        // (08, 10, 12) would give c, a, b. Any click that sorts therefore changes the listed a, b,
        // c.
        for (const auto& [id, seri, number, time] : { std::tuple { a, "B", 20, "10:00:00" },
                 std::tuple { b, "C", 30, "12:00:00" }, std::tuple { c, "A", 10, "08:00:00" } })
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET SERI = '%1', EVRAK_NO = %2, SAAT = '%3' WHERE ID = %4")
                       .arg(QString::fromLatin1(seri))
                       .arg(number)
                       .arg(QString::fromLatin1(time))
                       .arg(id));
        f.commit();
        m_window->show();
        // Waits until the window is exposed, so the header is laid out and section positions are
        // real.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->listOpenWaybills();
        QCOMPARE(listedWaybills(), (QList<int> { a, b, c }));

        QHeaderView* header = m_window->waybillList()->view()->horizontalHeader();
        const int section = m_window->waybillList()->columnIndex(field);
        QVERIFY(section >= 0);
        // Clicks 10 pixels into the section and 5 pixels below the header's top, inside the
        // column's caption.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 10, 5));
        QCOMPARE(listedWaybills(), (sorts ? QList<int> { c, a, b } : QList<int> { a, b, c }));
        // A sort indicator shows on that section only when the click sorted the list.
        QCOMPARE(header->isSortIndicatorShown() && header->sortIndicatorSection() == section, sorts);
    }

    // The list offered waybills that are no longer open: it is read again, and the user is
    // told why in words that fit who invoiced them.
    void aStaleListIsReadAgain_data()
    {
        QTest::addColumn<bool>("here");
        QTest::newRow("invoiced in this desktop's invoice form") << true;
        QTest::newRow("invoiced by another desktop") << false;
    }

    void aStaleListIsReadAgain()
    {
        QFETCH(bool, here);
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        const int other = f.addCustomer(QStringLiteral("BAŞKA"));
        const WaybillLine line { p, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("18") };
        // Two open waybills for the customer and one for another customer, all listed before
        // anything changes.
        const int waybill = addOpenWaybill(f, customer, { line });
        addOpenWaybill(f, customer, { line });
        const int others = addOpenWaybill(f, other, { line });
        m_window->listOpenWaybills();
        QCOMPARE(listedWaybills().size(), 3);

        if (here) {
            // "Tümünü Faturalandır" in the invoice form, saved, while the list stays as it was.
            f.modal = [&](QDialog* dialog) {
                auto* form = qobject_cast<TFrm_Fatura_Giris*>(dialog);
                if (!form)
                    return -1;
                form->show();
                // invoiceAllWaybills takes both of the customer's waybills into the invoice, which
                // is then saved.
                if (!f.selectCustomer(customer) || !form->invoiceAllWaybills())
                    return -1;
                return form->save() ? int(QDialog::Accepted) : -1;
            };
            m_window->runCommand(TFRMANAFORM::Fatura);
            // Both waybills are now committed as invoiced, while the panel still lists all three.
            QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE FATURA_IRSALIYE = 'F'")),
                QStringList { QStringLiteral("2") });
            // Clears this form's dialog record and callback, so later checks see only what the
            // panel itself opens.
            f.modalWindows.clear();
            f.modal = nullptr;
        } else {
            invoiceElsewhere(f, QStringLiteral("CARI_KART_ID = %1").arg(customer));
        }
        // The panel has not read the list again yet, so it still shows three rows.
        QCOMPARE(listedWaybills().size(), 3);
        const QString invoicesBefore = f.pending(QStringLiteral("SELECT COUNT(*) FROM SATIS_FATURASI_UST")).value(0);
        const QString counterBefore = counter(false);

        QVERIFY(m_window->waybills()->locate(QStringLiteral("ID"), waybill));
        const QString number = m_window->waybills()->field(QStringLiteral("EVRAK_NO")).asString();
        // Invoicing the stale selection fails, reads the list again and shows exactly one message.
        QVERIFY(!m_window->invoiceListedCustomer());
        QCOMPARE(f.messages.size(), 1);
        // The wording depends on who invoiced: this desktop's form gets the out-of-date text, and
        // another desktop the already-invoiced text.
        QCOMPARE(f.messages[0].text, here ? waybillListOutOfDateText(number) : waybillAlreadyInvoicedText(number));
        QVERIFY(f.modalWindows.isEmpty());
        // Only the other customer's waybill remains; nothing was written and no invoice number was
        // taken.
        QCOMPARE(listedWaybills(), QList<int> { others });
        QCOMPARE(f.pending(QStringLiteral("SELECT COUNT(*) FROM SATIS_FATURASI_UST")).value(0), invoicesBefore);
        QCOMPARE(counter(false), counterBefore);
    }

    // A counter at the end of its range stops the batch before anything is written.
    void aCounterAtTheEndStopsTheBatch()
    {
        const int p = f.addProduct(QStringLiteral("P"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        addOpenWaybill(f, customer, { { p, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("18") } });
        // Puts the counter at the end of its range, so the batch cannot take a next number.
        f.exec(QStringLiteral("UPDATE TANIMLAR SET FATURA_NO = 2147483647"));
        f.commit();
        m_window->listOpenWaybills();
        QVERIFY(!m_window->invoiceListedCustomer());
        QCOMPARE(f.messages.size(), 1);
        // The message names the counter's value.
        QVERIFY2(f.messages[0].text.startsWith(QStringLiteral("Fatura No sayacı 2147483647 değerinde")),
            qPrintable(f.messages[0].text));
        QVERIFY(f.modalWindows.isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_ALT")).isEmpty());
        // The counter, both invoice tables and the waybill's open mark are all as they were.
        QCOMPARE(counter(false), QStringLiteral("2147483647"));
        QCOMPARE(
            f.pending(QStringLiteral("SELECT FATURA_IRSALIYE FROM IRSALIYE_UST")), QStringList { QStringLiteral("I") });
    }

    void aFailedBatchLeavesNothingAndOpensNoForm_data()
    {
        QTest::addColumn<bool>("invoicedElsewhere");
        // A trigger refuses the third invoice line.
        QTest::newRow("third line refused") << false;
        // The second waybill is held by an uncommitted update in another connection.
        QTest::newRow("held by another desktop") << true;
    }

    void aFailedBatchLeavesNothingAndOpensNoForm()
    {
        QFETCH(bool, invoicedElsewhere);
        const int p = f.addProduct(QStringLiteral("P"));
        const int q = f.addProduct(QStringLiteral("Q"));
        const int r = f.addProduct(QStringLiteral("R"));
        const int customer = f.addCustomer(QStringLiteral("ALICI"));
        addOpenWaybill(f, customer, { { p, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") } });
        const int second = addOpenWaybill(f, customer,
            { { q, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") },
                { r, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8") } });
        if (!invoicedElsewhere) {
            Transaction ddl(f.dm().Database);
            // The exception is committed before the trigger that raises it is created.
            ddl.executeImmediate(QStringLiteral("CREATE EXCEPTION E_DENEME 'deneme hatasi'"));
            ddl.commit();
            // The trigger lets two lines into an invoice and raises E_DENEME on the third. The
            // batch has three lines, from P, Q and R.
            ddl.executeImmediate(
                QStringLiteral("CREATE TRIGGER T_DENEME FOR SATIS_FATURASI_ALT BEFORE INSERT AS BEGIN "
                               "IF ((SELECT COUNT(*) FROM SATIS_FATURASI_ALT WHERE FATURA_ID = NEW.FATURA_ID) >= 2) "
                               "THEN EXCEPTION E_DENEME; END"));
            ddl.commit();
        }
        const QString before = counter(false);
        m_window->listOpenWaybills();
        // Both waybills are listed before the attempt.
        QCOMPARE(m_window->waybills()->recordCount(), 2);
        // Another desktop is invoicing the second waybill and has not saved yet.
        Connection c;
        std::unique_ptr<Transaction> t;
        if (invoicedElsewhere) {
            c.open(f.path);
            t = std::make_unique<Transaction>(&c);
            // Marks the second waybill invoiced inside an open transaction, which holds its row
            // until it is rolled back after the attempt.
            t->executeImmediate(
                QStringLiteral("UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = 'F', FATURA_ID = 999 WHERE ID = %1")
                    .arg(second));
        }
        // In both cases the batch fails before any form opens.
        QVERIFY(!m_window->invoiceListedCustomer());
        if (t)
            t->rollback();
        QVERIFY(f.modalWindows.isEmpty());
        QCOMPARE(f.messages.size(), 1);
        // The message names another user in one case, and carries the trigger's exception text in
        // the other.
        QVERIFY2(f.messages[0].text.contains(
                     invoicedElsewhere ? QStringLiteral("başka bir kullanıcı") : QStringLiteral("deneme hatasi")),
            qPrintable(f.messages[0].text));
        // Nothing of the failed batch remains, not even pending: no header, no lines, the counter
        // unchanged, and both waybills still open and listed.
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_UST")).isEmpty());
        QVERIFY(f.pending(QStringLiteral("SELECT ID FROM SATIS_FATURASI_ALT")).isEmpty());
        QCOMPARE(counter(false), before);
        QCOMPARE(f.pending(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE FATURA_IRSALIYE = 'I'")),
            QStringList { QStringLiteral("2") });
        QCOMPARE(m_window->waybills()->recordCount(), 2);
    }
};

QTEST_MAIN(TestWaybillPanel)
#include "test_waybill_panel.moc"
