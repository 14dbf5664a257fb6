// korvan_desktop_driver: one desktop of the program, for tests and benchmarks that need several
// at once on one company. It logs in as a user does (the login form, with the Ayarlar/ of a
// program folder of its own), then works the real forms on the company's database: each
// command read from its arguments or from stdin prints one result line on stdout.
//
//   korvan_desktop_driver --program-folder DIR --company CODE --user NAME --password PASSWORD
//                         [-- COMMAND...]
//
// Commands (a document form opened by a command stays open until "save" or "cancel"; the
// commands after it work on that form, as a user works on a modal form):
//   add-waybill CUSTOMER [--keep] [--hold-after-header] [PRODUCT:QUANTITY...]
//       the waybill form's "İrsaliye Ekle" for the customer, extra lines added by "Satır Ekle",
//       then "Kaydet" (not with --keep). --hold-after-header pauses once the new header is
//       written, before its lines and the counter.
//       -> OK NO ID | PENDING NO ID | MESSAGE TEXT
//   add-waybills CUSTOMER COUNT [--max-attempts N]
//       adds and saves COUNT waybills, trying again after a refusal as a user would; a line
//       per attempt (TRY OK NO ID | TRY MESSAGE TEXT), then DONE SAVED ATTEMPTS
//   invoice-all CUSTOMER [--keep] [--hold-midway]
//       the invoice form's "Tümünü Faturalandır" for the customer, then "Kaydet".
//       --hold-midway pauses at the first invoice line written.
//       -> OK NO ID | PENDING NO ID | MESSAGE TEXT | NONE (no open waybill)
//   batch-invoice CUSTOMER [--keep] [--hold-midway] [--as-listed]
//       the main window's "Faturalandırılacak İrsaliyeler" (not with --as-listed: the list
//       as "list-open" read it) and "Faturalandır" on the customer's row; the invoice form it
//       opens is saved (or kept open with --keep). -> as invoice-all
//   list-open            "Faturalandırılacak İrsaliyeler" -> LISTED ROWS
//   choose-customer CUSTOMER
//       the invoice form (opened if need be) on the customer, whose open waybills it reads
//       -> CHOSEN OPEN_WAYBILLS
//   edit-quantity WAYBILL_ID QUANTITY
//       the first line of the waybill gets the quantity, unsaved -> EDITED | MESSAGE TEXT
//   save | cancel        "Kaydet" / "İptal" of the open form -> SAVED | CANCELLED | MESSAGE TEXT
//   hold                 -> HOLDING, then waits for the next command
//   idle                 -> IDLE, then the program sits in its event loop as it does between
//                        a user's actions, taking no more commands (a signal ends it)
//   quit                 the program's normal end ("Çıkış"; an open form is torn down first,
//                        as the application's end does) -> BYE
// A pause inside a command prints HOLDING and goes on at the next line read. End of input
// counts as quit. Message texts are printed with their line breaks as "\n".

#include "app/frm_anaform.h"
#include "app/frm_giris.h"
#include "app/korvan_application.h"
#include "data/company.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "documents/document_form.h"
#include "documents/frm_fatura_giris.h"
#include "documents/frm_irsaliye_giris.h"
#include "platform/app_paths.h"
#include "platform/decimal.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace {

const QString kId = QStringLiteral("ID");

class Desktop {
public:
    explicit Desktop(QStringList commands)
        : m_queued(std::move(commands))
    {
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_messages << m.text;
            // The questions met here ("Çıkış", deleting) are answered as a user who means it.
            return m.buttons == MessageService::Buttons::Ok ? MessageService::Answer::Ok : MessageService::Answer::Yes;
        });
        ModalRunner::setRunner([this](QDialog* dialog) { return runModal(dialog); });
        KorvanApplication::closeOnSignal({ m_company.data().Database, m_directory.IBDatabase });
    }
    ~Desktop()
    {
        // The main window works on the company: it goes first.
        delete m_mainWindow.data();
    }

    bool login(const QString& company, const QString& user, const QString& password)
    {
        auto* login = new TFrm_Giris(m_company);
        const auto freeLogin = qScopeGuard([login] { delete login; });
        login->show();
        login->companyBox()->setCurrentText(company);
        login->userEdit()->setText(user);
        login->passwordEdit()->setText(password);
        login->rememberBox()->setChecked(false);
        login->logIn();
        m_mainWindow = login->mainWindow();
        if (!m_mainWindow) {
            say(QStringLiteral("LOGIN-FAILED ") + heard());
            return false;
        }
        say(QStringLiteral("READY %1").arg(QCoreApplication::applicationPid()));
        return true;
    }

    void run()
    {
        while (!m_quitting && step()) { }
        // The program's normal end: "Çıkış" closes the company's connection, which commits.
        if (m_mainWindow)
            m_mainWindow->quit();
        say(QStringLiteral("BYE"));
    }

private:
    // What the program makes before its login, as main() does.
    TFrm_DataModule_Firma m_directory;
    Company m_company { &m_directory };
    QPointer<TFRMANAFORM> m_mainWindow;
    QStringList m_queued;
    QStringList m_messages;
    // Cleared when the form goes: a command that throws out of a form tears the form down.
    QPointer<DocumentForm> m_form;
    std::function<void(DocumentForm*)> m_onOpen;
    bool m_quitting = false;

    // ------------------------------------------------------------------ input and output

    void say(const QString& line)
    {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    // What the program showed since the command began, on one line.
    QString heard()
    {
        QStringList texts = m_messages;
        m_messages.clear();
        for (QString& t : texts)
            t.replace(u'\n', QStringLiteral("\\n"));
        return texts.join(QStringLiteral(" || "));
    }

    void sayMessageOr(const QString& otherwise)
    {
        if (m_messages.isEmpty())
            say(otherwise);
        else
            say(QStringLiteral("MESSAGE ") + heard());
    }

    bool readLine(QString& line)
    {
        if (!m_queued.isEmpty()) {
            line = m_queued.takeFirst();
            return true;
        }
        std::string text;
        if (!std::getline(std::cin, text))
            return false;
        line = QString::fromStdString(text).trimmed();
        return true;
    }

    // A pause inside a command: the test may kill the process here, or let it go on.
    void holdHere()
    {
        say(QStringLiteral("HOLDING"));
        QString ignored;
        readLine(ignored);
    }

    // Pauses once, at the first row the data set writes.
    QMetaObject::Connection holdAtFirstPost(DataSet* dataSet)
    {
        return QObject::connect(dataSet, &DataSet::afterPost, [this, fired = false]() mutable {
            if (fired)
                return;
            fired = true;
            holdHere();
        });
    }

    // Reads and runs one command; false when the input has ended.
    bool step()
    {
        QString line;
        if (!readLine(line)) {
            m_quitting = true;
            return false;
        }
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return true;
        m_messages.clear();
        try {
            execute(words);
        } catch (const std::exception& e) {
            // A step the forms leave to the general error display.
            m_messages << QString::fromUtf8(e.what());
            say(QStringLiteral("MESSAGE ") + heard());
        }
        QCoreApplication::processEvents();
        return !m_quitting;
    }

    // ------------------------------------------------------------------ forms

    // The program opens its document forms modally; the driver stays at such a form, taking
    // commands for it, until it is saved or cancelled.
    int runModal(QDialog* dialog)
    {
        auto* form = qobject_cast<DocumentForm*>(dialog);
        if (!form) {
            say(QStringLiteral("ERROR unexpected window %1").arg(dialog->objectName()));
            return QDialog::Rejected;
        }
        form->show();
        QCoreApplication::processEvents();
        // The outer form comes back however this one ends, an exception thrown by the action
        // run on it included (its opener then frees it on the way out).
        const QPointer<DocumentForm> outer = std::exchange(m_form, form);
        const auto restore = qScopeGuard([this, outer] { m_form = outer; });
        if (auto action = std::exchange(m_onOpen, nullptr))
            action(form);
        while (!form->isFinished() && !m_quitting && step()) { }
        // Left open at the end: torn down as the application's end tears it down.
        return form->result();
    }

    // Runs the action on the open form of that kind, or opens one from the main window.
    void withForm(TFRMANAFORM::Komut which, const std::function<void(DocumentForm*)>& action)
    {
        const bool invoice = which == TFRMANAFORM::Fatura;
        if (m_form) {
            if (invoice == (qobject_cast<TFrm_Fatura_Giris*>(m_form) != nullptr))
                action(m_form);
            else
                say(QStringLiteral("ERROR another form is open: %1").arg(m_form->objectName()));
            return;
        }
        m_onOpen = action;
        m_mainWindow->runCommand(which);
        if (m_onOpen) {
            m_onOpen = nullptr;
            say(QStringLiteral("ERROR the form did not open"));
        }
    }

    // The number and ID of the form's current document, as its document service holds it.
    static QString numberOf(DocumentForm* form)
    {
        DataSet* header = form->service().header(form->setup().kind);
        return QStringLiteral("%1 %2").arg(
            header->field(QStringLiteral("EVRAK_NO")).asString(), header->field(kId).asString());
    }

    enum class Outcome { Saved, Pending, Refused };

    // "İrsaliye Ekle" for the customer, the extra lines, then "Kaydet" unless kept.
    Outcome addWaybill(DocumentForm* form, int customer, bool keep, bool holdAfterHeader, const QStringList& extra,
        const QString& prefix = {})
    {
        DataSet* lines = form->service().lines(form->setup().kind);
        if (!form->customerList()->dataSet()->locate(kId, customer)) {
            say(prefix + QStringLiteral("ERROR no customer %1").arg(customer));
            return Outcome::Refused;
        }
        QMetaObject::Connection hold;
        if (holdAfterHeader)
            hold = holdAtFirstPost(form->service().header(form->setup().kind));
        const bool added = form->addDocument();
        QObject::disconnect(hold);
        if (!added) {
            say(prefix + (m_messages.isEmpty() ? QStringLiteral("FAILED") : QStringLiteral("MESSAGE ") + heard()));
            return Outcome::Refused;
        }
        for (const QString& item : extra) {
            // A line as the grid writes one: "Satır Ekle", the product chosen, the quantity typed.
            const QString product = item.section(u':', 0, 0);
            const auto quantity = Decimal::fromString(item.section(u':', 1, 1));
            if (!quantity || !form->addLine()) {
                say(prefix + QStringLiteral("MESSAGE ") + heard());
                return Outcome::Refused;
            }
            lines->edit();
            lines->setValue(QStringLiteral("STOK_KART_ID"), product.toInt());
            lines->post();
            form->lineProductChanged();
            form->lineEditingStarted();
            lines->edit();
            lines->setValue(QStringLiteral("MIKTAR"), QVariant::fromValue(*quantity));
            lines->post();
        }
        const QString number = numberOf(form);
        if (keep) {
            say(prefix + QStringLiteral("PENDING ") + number);
            return Outcome::Pending;
        }
        if (!form->save()) {
            say(prefix + QStringLiteral("MESSAGE ") + heard());
            return Outcome::Refused;
        }
        say(prefix + QStringLiteral("OK ") + number);
        return Outcome::Saved;
    }

    // The invoice form has made an invoice: saved, or kept open.
    void reportInvoice(DocumentForm* form, bool keep)
    {
        const QString number = numberOf(form);
        if (keep)
            say(QStringLiteral("PENDING ") + number);
        else if (form->save())
            say(QStringLiteral("OK ") + number);
        else
            say(QStringLiteral("MESSAGE ") + heard());
    }

    // ------------------------------------------------------------------ commands

    void execute(const QStringList& words)
    {
        const QString& command = words[0];
        QStringList args = words.mid(1);
        const bool keep = args.removeAll(QStringLiteral("--keep")) > 0;
        const bool holdAfterHeader = args.removeAll(QStringLiteral("--hold-after-header")) > 0;
        const bool holdMidway = args.removeAll(QStringLiteral("--hold-midway")) > 0;
        const bool asListed = args.removeAll(QStringLiteral("--as-listed")) > 0;
        int maxAttempts = 10000;
        if (const qsizetype i = args.indexOf(QStringLiteral("--max-attempts")); i >= 0 && i + 1 < args.size()) {
            maxAttempts = args[i + 1].toInt();
            args.remove(i, 2);
        }
        const int customer = args.value(0).toInt();

        if (command == u"add-waybill" && !args.isEmpty()) {
            withForm(TFRMANAFORM::Irsaliye,
                [&](DocumentForm* form) { addWaybill(form, customer, keep, holdAfterHeader, args.mid(1)); });
        } else if (command == u"add-waybills" && args.size() == 2) {
            const int count = args[1].toInt();
            int saved = 0;
            int attempts = 0;
            while (saved < count && attempts < maxAttempts && !m_quitting) {
                withForm(TFRMANAFORM::Irsaliye, [&](DocumentForm* form) {
                    while (attempts < maxAttempts) {
                        ++attempts;
                        m_messages.clear();
                        if (addWaybill(form, customer, false, false, {}, QStringLiteral("TRY ")) == Outcome::Saved) {
                            ++saved;
                            return;
                        }
                    }
                    form->cancel();
                });
            }
            say(QStringLiteral("DONE %1 %2").arg(saved).arg(attempts));
        } else if (command == u"invoice-all" && args.size() == 1) {
            withForm(TFRMANAFORM::Fatura, [&](DocumentForm* form) {
                auto* invoiceForm = static_cast<TFrm_Fatura_Giris*>(form);
                if (!form->customerList()->dataSet()->locate(kId, customer)) {
                    say(QStringLiteral("ERROR no customer %1").arg(customer));
                    return;
                }
                QMetaObject::Connection hold;
                if (holdMidway)
                    hold = holdAtFirstPost(form->service().lines(DocumentService::Kind::Invoice));
                const bool made = invoiceForm->invoiceAllWaybills();
                QObject::disconnect(hold);
                if (made)
                    reportInvoice(form, keep);
                else
                    sayMessageOr(QStringLiteral("NONE"));
            });
        } else if (command == u"batch-invoice" && args.size() == 1) {
            if (m_form) {
                say(QStringLiteral("ERROR another form is open: %1").arg(m_form->objectName()));
                return;
            }
            if (!asListed)
                m_mainWindow->listOpenWaybills();
            if (!m_mainWindow->waybills()->isActive()
                || !m_mainWindow->waybills()->locate(QStringLiteral("CARI_KART_ID"), customer)) {
                sayMessageOr(QStringLiteral("NONE"));
                return;
            }
            QMetaObject::Connection hold;
            if (holdMidway)
                hold = holdAtFirstPost(m_company.data().Tbl_Fatura_Alt);
            m_onOpen = [&](DocumentForm* form) {
                QObject::disconnect(hold);
                reportInvoice(form, keep);
            };
            const bool opened = m_mainWindow->invoiceListedCustomer();
            QObject::disconnect(hold);
            m_onOpen = nullptr;
            if (!opened)
                sayMessageOr(QStringLiteral("FAILED"));
        } else if (command == u"list-open" && args.isEmpty()) {
            m_mainWindow->listOpenWaybills();
            sayMessageOr(QStringLiteral("LISTED %1").arg(m_mainWindow->waybills()->recordCount()));
        } else if (command == u"choose-customer" && args.size() == 1) {
            withForm(TFRMANAFORM::Fatura, [&](DocumentForm* form) {
                auto* invoiceForm = static_cast<TFrm_Fatura_Giris*>(form);
                if (form->customerList()->dataSet()->locate(kId, customer))
                    say(QStringLiteral("CHOSEN %1").arg(invoiceForm->openWaybills()->dataSet()->recordCount()));
                else
                    say(QStringLiteral("ERROR no customer %1").arg(customer));
            });
        } else if (command == u"edit-quantity" && args.size() == 2) {
            const auto quantity = Decimal::fromString(args[1]);
            withForm(TFRMANAFORM::Irsaliye, [&](DocumentForm* form) {
                DataSet* header = form->service().header(form->setup().kind);
                DataSet* lines = form->service().lines(form->setup().kind);
                if (!quantity || !header->locate(kId, args[0].toInt()) || lines->isEmpty()) {
                    say(QStringLiteral("ERROR no such waybill line"));
                    return;
                }
                // As the grid does: the edit begins, the typed quantity is written.
                lines->first();
                form->lineEditingStarted();
                lines->edit();
                lines->setValue(QStringLiteral("MIKTAR"), QVariant::fromValue(*quantity));
                lines->post();
                sayMessageOr(QStringLiteral("EDITED"));
            });
        } else if (command == u"save" || command == u"cancel") {
            if (!m_form) {
                say(QStringLiteral("ERROR no form is open"));
                return;
            }
            const bool done = command == u"save" ? m_form->save() : m_form->cancel();
            if (done)
                say(command == u"save" ? QStringLiteral("SAVED") : QStringLiteral("CANCELLED"));
            else
                sayMessageOr(QStringLiteral("FAILED"));
        } else if (command == u"hold") {
            say(QStringLiteral("HOLDING"));
        } else if (command == u"idle") {
            say(QStringLiteral("IDLE"));
            QEventLoop idle;
            idle.exec();
        } else if (command == u"quit") {
            m_quitting = true;
        } else {
            say(QStringLiteral("ERROR unknown command: %1").arg(words.join(u' ')));
        }
    }
};

int usage()
{
    std::fputs("usage: korvan_desktop_driver --program-folder DIR --company CODE --user NAME --password PASSWORD"
               " [-- COMMAND...]\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KorvanApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString programFolder, company, user, password;
    QStringList commands;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--") {
            commands = args.mid(i + 1);
            break;
        }
        if (i + 1 >= args.size())
            return usage();
        if (a == u"--program-folder")
            programFolder = args[++i];
        else if (a == u"--company")
            company = args[++i];
        else if (a == u"--user")
            user = args[++i];
        else if (a == u"--password")
            password = args[++i];
        else
            return usage();
    }
    if (programFolder.isEmpty() || company.isEmpty() || user.isEmpty())
        return usage();
    // This desktop's own Ayarlar/Db_Ayar.ini names the data folder, as on each machine.
    AppPaths::setProgramFolder(programFolder);

    Desktop desktop(commands);
    if (!desktop.login(company, user, password))
        return 1;
    desktop.run();
    return 0;
}
