/*
 * Builds each of the program's windows in turn and checks it against a 1366×768 screen: its frame,
 * the least size its layout asks for, and its title. The data function lists the window names, and
 * make turns each name into a constructed widget. init gives every row a fresh fixture with the
 * company and directory databases open and a new report. cleanup drops the report before the
 * fixture.
 */
#include "admin/frm_firma_tanimlari.h"
#include "admin/frm_kullanici.h"
#include "admin/frm_sirket_bilgileri.h"
#include "admin/frm_yedekleme.h"
#include "app/frm_giris.h"
#include "app/frm_hakkinda.h"
#include "app/frm_ilk_acilis.h"
#include "app_fixture.h"
#include "documents/frm_fatura_giris.h"
#include "documents/frm_irsaliye_giris.h"
#include "masterdata/frm_birim_kodlari.h"
#include "masterdata/frm_cari_kart.h"
#include "masterdata/frm_cari_stok_fiyat.h"
#include "masterdata/frm_excel.h"
#include "masterdata/frm_stok_karti.h"
#include "masterdata/frm_tanimlar.h"
#include "report/report_designer.h"
#include "report/report_engine.h"
#include "report/report_preview.h"

#include <QTest>

#include <functional>
#include <memory>

// Every window of the program on the smallest screen it is used on, 1366×768: each one fits
// with its title bar and borders, its layout needs no more than that screen, and its title
// carries the program's name.
class TestWindowSizes : public QObject {
    Q_OBJECT

    static constexpr QSize kScreen { 1366, 768 };
    // What a desktop adds around a window: the title bar and the borders. The offscreen
    // platform draws none, so they are counted here.
    static constexpr QSize kDecoration { 10, 38 };

    // Rebuilt for every row by init, so no window sees data or state left by the one before.
    std::unique_ptr<AppFixture> m_app;
    // Preview and designer get only its raw pointer, so it has to outlive the window under test.
    std::unique_ptr<report::Report> m_report;

    // Opens the directory's company table and returns the ID of the row whose FIRMA_KODU is "KV",
    // or 0 when locate finds no such row.
    int companyId()
    {
        DataSet* companies = m_app->directory.Tbl_Firmalar;
        companies->open();
        return companies->locate(QStringLiteral("FIRMA_KODU"), QStringLiteral("KV"))
            ? companies->field(QStringLiteral("ID")).asInteger()
            : 0;
    }

    // The names here must match the data rows exactly; an unknown name falls through to nullptr,
    // and that fails the row.
    std::unique_ptr<QWidget> make(const QString& window)
    {
        Company& company = m_app->company;
        TFrm_DataModule_Firma& directory = m_app->directory;
        if (window == u"main window")
            return std::make_unique<TFRMANAFORM>(company);
        if (window == u"login")
            return std::make_unique<TFrm_Giris>(company);
        // The first-start window needs a reason to show, so it is given the case of a data folder
        // never chosen.
        if (window == u"first start") {
            FirstStart::Check check;
            check.reason = FirstStart::Reason::NoFolderChosen;
            check.sentence = QStringLiteral("Veri klasörü seçilmemiş.");
            return std::make_unique<TFrm_Ilk_Acilis>(check);
        }
        if (window == u"about")
            return std::make_unique<TFRMHAKKINDA>();
        if (window == u"waybills")
            return std::make_unique<TFrm_Irsaliye_Giris>(company);
        if (window == u"invoices")
            return std::make_unique<TFrm_Fatura_Giris>(company);
        if (window == u"customers")
            return std::make_unique<TFrm_Cari_Kart>(company);
        if (window == u"products")
            return std::make_unique<TFrm_Stok_Karti>(company);
        if (window == u"unit codes")
            return std::make_unique<TFrm_Birim_Kodlari>(company);
        // Opened as the main window would open it, with nullptr for the second argument.
        if (window == u"customer prices")
            return std::make_unique<TFrm_Cari_Stok_Fiyat>(company, nullptr, OpenedFrom::MainWindow);
        if (window == u"settings")
            return std::make_unique<TFrm_Tanimlar>(company);
        if (window == u"excel import")
            return std::make_unique<TFrm_Excel>(company);
        if (window == u"companies")
            return std::make_unique<TFrm_Firma_Tanimlari>(directory);
        if (window == u"users")
            return std::make_unique<TFrm_Kullanici>(directory);
        // Takes the directory database and the company's own database, both opened in init, plus
        // the ID that companyId found.
        if (window == u"company details")
            return std::make_unique<TFrm_Sirket_Bilgileri>(
                *directory.IBDatabase, companyId(), *company.data().Database);
        if (window == u"backup settings")
            return std::make_unique<TFrm_Yedekleme>(company);
        if (window == u"print preview")
            return std::make_unique<report::ReportPreview>(m_report.get());
        if (window == u"report designer")
            return std::make_unique<report::ReportDesigner>(m_report.get());
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        m_app->company.data().Database->open(m_app->companyDatabase());
        m_app->directory.IBDatabase->open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        m_report = std::make_unique<report::Report>();
    }
    // The report goes first, while the fixture it was created alongside still exists.
    void cleanup()
    {
        m_report.reset();
        m_app.reset();
    }

    void everyWindowFitsASmallScreen_data()
    {
        QTest::addColumn<QString>("window");
        // Each row is named after its window, so a failure report names the window that failed.
        for (const char* window : { "main window", "login", "first start", "about", "waybills", "invoices", "customers",
                 "products", "unit codes", "customer prices", "settings", "excel import", "companies", "users",
                 "company details", "backup settings", "print preview", "report designer" })
            QTest::newRow(window) << QString::fromLatin1(window);
    }
    void everyWindowFitsASmallScreen()
    {
        QFETCH(QString, window);
        std::unique_ptr<QWidget> w = make(window);
        QVERIFY(w);
        w->show();
        // Geometry read before the window is exposed may not be final.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The desktop's frame is known once the window is shown; the main window fits it in then.
        QCoreApplication::processEvents();
        const QRect frame = w->frameGeometry();
        // The main window must fill the screen's work area exactly, not merely fit inside it.
        if (window == u"main window") {
            // It covers the work area of the screen it is on, frame and all.
            const QRect area = w->screen()->availableGeometry();
            QVERIFY2(area.contains(frame) && frame.size() == area.size(),
                qPrintable(QStringLiteral("%1×%2").arg(frame.width()).arg(frame.height())));
        } else {
            // A frame equal to the client geometry means the platform drew no frame, so the title
            // bar and borders are added. For example, a 1356×730 window becomes 1366×768 and just
            // fits.
            const QSize decorated = frame == w->geometry() ? frame.size() + kDecoration : frame.size();
            QVERIFY2(decorated.width() <= kScreen.width() && decorated.height() <= kScreen.height(),
                qPrintable(QStringLiteral("%1×%2").arg(decorated.width()).arg(decorated.height())));
        }
        // A window sized to the screen it finds must still find room for its layout.
        const QSize least = w->minimumSizeHint() + kDecoration;
        // The layout's least size also gets the decoration added. A 1360×740 hint becomes 1370×778
        // and fails on width, even if the window was resized smaller.
        QVERIFY2(least.width() <= kScreen.width() && least.height() <= kScreen.height(),
            qPrintable(QStringLiteral("%1×%2").arg(least.width()).arg(least.height())));
        // The title must carry the program's name.
        QVERIFY2(w->windowTitle().contains(QStringLiteral("Korvan Velunta")), qPrintable(w->windowTitle()));
        // One name only: the maker's name is not the program's.
        QVERIFY2(!w->windowTitle().contains(QStringLiteral("Yazılım")), qPrintable(w->windowTitle()));
        w->close();
    }
};

// Creates the application object the widgets need and runs every test slot, each data row between
// init and cleanup.
QTEST_MAIN(TestWindowSizes)
#include "test_window_sizes.moc"
