/*
 * Drives the report preview dialog through its public methods, named child widgets and actions,
 * checking its page list against the engine, navigation, zoom and fit modes, on-screen and
 * rendered drawing, error display, exports and printing. Each test function gets a fresh temporary
 * directory, two data sources and a report from init, and cleanup tears them down in reverse.
 * Message boxes, file dialogs and modal dialogs are routed through injectable responders and
 * runners: by default messages are recorded and answered Ok, file requests are recorded and
 * cancelled, and dialogs are rejected. PDF results are inspected with the pdfinfo and pdftotext
 * tools, images by sampling pixels at millimetre positions.
 */
#include "platform/app_paths.h"
#include "report/printer_offsets.h"
#include "report/report_data.h"
#include "report/report_engine.h"
#include "report/report_export.h"
#include "report/report_preview.h"
#include "report/report_print.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace report;

namespace {

// Screen pixels per millimetre at 100 % zoom, assuming 96 dpi: about 3.78, so an A4 width of 210
// mm is about 794 px.
constexpr double kPxPerMmAt100 = 96.0 / 25.4;

// The filled rectangle of the header band, in page millimetres (band at the 10 mm margins).
const QRectF kBlackBoxMm(30, 30, 30, 10);

// pages stays -1 and the size empty when pdfinfo cannot be run or its output does not match.
struct PdfInfo {
    int pages = -1;
    QSizeF pageSizePt;
};

// Parses "Pages:" and the "Page size: W x H pts" line from pdfinfo; a timeout after 30 s or a
// non-zero exit yields the default values.
PdfInfo pdfInfo(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), { path });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    PdfInfo info;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (size.hasMatch())
        info.pageSizePt = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return info;
}

// The top-left corner, in points, of a word on the first page of a PDF.
std::optional<QPointF> wordPosition(const QString& pdf, const QString& word)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            pdf, QStringLiteral("-") });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return std::nullopt;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The word is escaped so characters with special meaning in a regular expression are matched
    // literally; only the first occurrence is returned.
    const auto m = QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>%1</word>")
                                          .arg(QRegularExpression::escape(word)))
                       .match(out);
    if (!m.hasMatch())
        return std::nullopt;
    return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

// A stricter threshold than inkWidth's, so pixels on an anti-aliased edge do not count as part of
// the filled box.
bool isDark(QRgb c)
{
    return qGray(c) < 64;
}

// The columns holding dark pixels inside a rectangle of an image.
int inkWidth(const QImage& image, const QRect& area)
{
    // left starts past the right edge and right before the left one, so with no dark pixel right <
    // left and the width is 0.
    int left = area.right() + 1;
    int right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The span runs from the leftmost to the rightmost dark column, gaps included: dark pixels
    // only at x = 12 and x = 20 give 9.
    return right >= left ? right - left + 1 : 0;
}

QPoint mmToPx(QPointF mm, double zoom)
{
    // Coordinates are truncated, not rounded: 45 mm at zoom 1 is about 170.08 px and becomes 170.
    return QPoint(int(mm.x() * kPxPerMmAt100 * zoom), int(mm.y() * kPxPerMmAt100 * zoom));
}

// Text objects default to 9 pt; the header's locator word uses 12 pt.
ReportObject textObject(const QString& name, const QRectF& geometry, const QString& text, double pointSize = 9)
{
    ReportObject o;
    o.type = ObjectType::Text;
    o.name = name;
    o.geometry = geometry;
    o.text = text;
    o.font.pointSize = pointSize;
    return o;
}

// A head with a black box, a title and a word to find in a PDF, and one detail row per line.
ReportTemplate makeTemplate(double detailHeightMm = 10)
{
    // With 10 mm margins, an A4 page has 277 mm; the 40 mm header leaves 237 mm, room for 23 rows
    // of 10 mm on the first page, which the page-count rows "first page full" (23) and "one row
    // over" (24) build on.
    ReportTemplate t;
    Band header;
    header.type = BandType::Header;
    header.name = QStringLiteral("Baslik");
    header.heightMm = 40;
    // Bound to the single-row FRU source, so the title field resolves to its one value.
    header.dataSet = QStringLiteral("FRU");
    header.objects << textObject(QStringLiteral("Unvan"), QRectF(0, 0, 100, 8), QStringLiteral("[FRU.\"UNVAN\"]"));
    // A distinct word at 100 mm across the band that wordPosition looks up in printed PDFs.
    header.objects << textObject(QStringLiteral("Ofset"), QRectF(100, 0, 60, 8), QStringLiteral("OFSET"), 12);
    ReportObject box;
    box.type = ObjectType::Rect;
    box.name = QStringLiteral("Kutu");
    // The box is given in page millimetres and shifted by the 10 mm margins into band coordinates.
    box.geometry = kBlackBoxMm.translated(-10, -10);
    box.fill = Qt::black;
    header.objects << box;
    t.bands << header;

    Band detail;
    detail.type = BandType::Detail;
    detail.name = QStringLiteral("Satirlar");
    detail.heightMm = detailHeightMm;
    detail.dataSet = QStringLiteral("FRA");
    detail.objects << textObject(QStringLiteral("Ad"), QRectF(0, 0, 80, 6), QStringLiteral("[FRA.\"AD\"]"));
    t.bands << detail;
    return t;
}

} // namespace

// The preview window: the pages the engine prepares, navigation, zoom, the error shown instead
// of a blank page, exports, printing with the paper and the printer's offset, and the designer.
class TestReportPreview : public QObject {
    Q_OBJECT

private:
    // Held by unique_ptr so init can build fresh instances for each test function and cleanup can
    // destroy them in a chosen order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TableSource> m_head;
    std::unique_ptr<TableSource> m_rows;
    // The report keeps raw pointers to both sources through bindDataSet, so it must be destroyed
    // before them.
    std::unique_ptr<Report> m_report;
    // Every message shown through MessageService during a test, in order; errors() filters it.
    QList<MessageService::Message> m_messages;
    // Every file dialog request, kept so tests can check the suffix, filter and overwrite flags.
    QList<MessageService::FileRequest> m_fileRequests;

    // Each row is a number and a text in the source's NO and AD columns; the detail band shows
    // only AD.
    void setRows(int count)
    {
        m_rows->clearRows();
        for (int i = 1; i <= count; ++i)
            m_rows->addRow({ i, QStringLiteral("Satır %1").arg(i) });
    }

    QString path(const QString& name) const { return m_dir->filePath(name); }

    static QAction* action(const ReportPreview& preview, const QString& name)
    {
        // Returns null with a warning naming the action; some callers dereference the result
        // directly and so rely on the action existing.
        auto* a = preview.findChild<QAction*>(name);
        if (!a)
            qWarning("no action %s", qPrintable(name));
        return a;
    }

    // PDF output to a file lets printing be checked with pdfinfo without a physical printer.
    static void pdfPrinter(QPrinter& printer, const QString& file)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    }

    QList<MessageService::Message> errors() const
    {
        QList<MessageService::Message> list;
        for (const auto& m : m_messages)
            if (m.icon == MessageService::Icon::Error)
                list << m;
        return list;
    }

private Q_SLOTS:
    void init()
    {
        // A new directory per test function, so exportCancelledWritesNothing can check that no
        // file at all was written.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The program folder points into the temporary directory and is cleared again in cleanup.
        AppPaths::setProgramFolder(m_dir->path());
        m_head = std::make_unique<TableSource>(QStringList { QStringLiteral("UNVAN") });
        m_head->addRow({ QStringLiteral("Örnek Gıda Ltd. Şti.") });
        m_rows = std::make_unique<TableSource>(QStringList { QStringLiteral("NO"), QStringLiteral("AD") });
        setRows(60);
        m_report = std::make_unique<Report>();
        m_report->bindDataSet(QStringLiteral("FRU"), m_head.get());
        m_report->bindDataSet(QStringLiteral("FRA"), m_rows.get());
        m_report->setDefinition(makeTemplate());
        m_messages.clear();
        m_fileRequests.clear();
        // Messages are recorded and answered Ok, so no message box ever waits for a user.
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_messages << m;
            return MessageService::Answer::Ok;
        });
        // An empty path is what a cancelled file dialog returns, so by default every export stops
        // at the file request.
        MessageService::setFileResponder([this](const MessageService::FileRequest& r) {
            m_fileRequests << r;
            return QString();
        });
        // Every modal dialog is rejected unless a test installs its own runner.
        ModalRunner::setRunner([](QDialog*) { return int(QDialog::Rejected); });
    }

    void cleanup()
    {
        // The hooks are reset to null so each test function starts without the previous one's
        // lambdas, whose captures would point at destroyed locals.
        MessageService::setResponder(nullptr);
        MessageService::setFileResponder(nullptr);
        ModalRunner::setRunner(nullptr);
        ReportPreview::setDesignerOpener(nullptr);
        AppPaths::setProgramFolder(QString());
        // The report goes first because it holds pointers to the sources; the directory goes last.
        m_report.reset();
        m_rows.reset();
        m_head.reset();
        m_dir.reset();
    }

    void pageCountFollowsEngine_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("no rows") << 0;
        QTest::newRow("one row") << 1;
        QTest::newRow("first page full") << 23;
        QTest::newRow("one row over") << 24;
        QTest::newRow("many pages") << 200;
    }

    void pageCountFollowsEngine()
    {
        QFETCH(int, rows);
        setRows(rows);
        // The engine's own count is the reference, so these rows stay valid if its paging rules
        // change.
        const int expected = int(m_report->prepare().pages.size());
        ReportPreview preview(m_report.get());
        QCOMPARE(preview.pageCount(), expected);
        QCOMPARE(preview.prepared().pages.size(), expected);
        QCOMPARE(preview.currentPage(), 0);
        QCOMPARE(preview.errorText(), QString());
        QVERIFY(m_messages.isEmpty());
        auto* box = preview.findChild<QSpinBox*>(QStringLiteral("pageBox"));
        QVERIFY(box);
        // The page box shows the one-based current page over the total.
        QCOMPARE(box->text(), QStringLiteral("1 / %1").arg(expected));
        if (rows == 200)
            QVERIFY(expected > 5);
    }

    // A report whose template file is missing has nothing to show and nothing to say.
    void emptyTemplateShowsNothingSilently()
    {
        // A report with no definition set.
        Report empty;
        ReportPreview preview(&empty);
        preview.show();
        QCOMPARE(preview.pageCount(), 0);
        // With no pages the current page is -1, not 0.
        QCOMPARE(preview.currentPage(), -1);
        QCOMPARE(preview.errorText(), QString());
        QVERIFY(m_messages.isEmpty());
        // No pages without an error is not treated as a failure: the error label stays hidden and
        // no message is sent.
        QVERIFY(!preview.findChild<QLabel*>(QStringLiteral("errorLabel"))->isVisible());
        QVERIFY(!action(preview, QStringLiteral("actionPrint"))->isEnabled());
        QVERIFY(!action(preview, QStringLiteral("actionExport"))->isEnabled());
        QVERIFY(!action(preview, QStringLiteral("actionNextPage"))->isEnabled());
        QCOMPARE(preview.findChild<QSpinBox*>(QStringLiteral("pageBox"))->text(), QStringLiteral("0 / 0"));
        // exportTo returns false without creating a file when there is nothing to export.
        QVERIFY(!preview.exportTo(ExportFormat::Pdf, path(QStringLiteral("bos.pdf"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("bos.pdf"))));
    }

    void navigation_data()
    {
        // Steps: an action's name, "box:n" types n into the page box, "set:n" calls setCurrentPage.
        QTest::addColumn<QStringList>("steps");
        // Negative expectations count from the end: -1 is the last page, -2 the one before.
        QTest::addColumn<int>("expected"); // -1 = the last page
        QTest::newRow("next") << QStringList { QStringLiteral("actionNextPage") } << 1;
        QTest::newRow("next twice") << QStringList { QStringLiteral("actionNextPage"),
            QStringLiteral("actionNextPage") }
                                    << 2;
        QTest::newRow("previous at the first stays") << QStringList { QStringLiteral("actionPreviousPage") } << 0;
        QTest::newRow("last") << QStringList { QStringLiteral("actionLastPage") } << -1;
        QTest::newRow("next at the last stays")
            << QStringList { QStringLiteral("actionLastPage"), QStringLiteral("actionNextPage") } << -1;
        QTest::newRow("previous from the last")
            << QStringList { QStringLiteral("actionLastPage"), QStringLiteral("actionPreviousPage") } << -2;
        QTest::newRow("first from the last")
            << QStringList { QStringLiteral("actionLastPage"), QStringLiteral("actionFirstPage") } << 0;
        // The page box is one-based, so typing 3 selects page index 2.
        QTest::newRow("page box") << QStringList { QStringLiteral("box:3") } << 2;
        // Out-of-range requests to setCurrentPage are clamped to the first or last page rather
        // than ignored.
        QTest::newRow("before the first") << QStringList { QStringLiteral("set:-3") } << 0;
        QTest::newRow("past the last") << QStringList { QStringLiteral("set:99") } << -1;
    }

    void navigation()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, expected);
        setRows(200);
        ReportPreview preview(m_report.get());
        preview.resize(900, 700);
        preview.show();
        const int count = preview.pageCount();
        QVERIFY(count > 4);
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("box:"))) {
                auto* box = preview.findChild<QSpinBox*>(QStringLiteral("pageBox"));
                box->selectAll();
                QTest::keyClicks(box, step.mid(4));
                QTest::keyClick(box, Qt::Key_Return);
            } else if (step.startsWith(QLatin1String("set:"))) {
                preview.setCurrentPage(step.mid(4).toInt());
            } else {
                QAction* a = action(preview, step);
                QVERIFY(a);
                a->trigger();
            }
        }
        // Converts a negative expectation into an index, e.g. -2 with 9 pages gives 7.
        const int page = expected < 0 ? count + expected : expected;
        QCOMPARE(preview.currentPage(), page);
        QCOMPARE(preview.findChild<QSpinBox*>(QStringLiteral("pageBox"))->text(),
            QStringLiteral("%1 / %2").arg(page + 1).arg(count));
        // Moving back is possible only away from the first page and moving forward only away from
        // the last.
        QCOMPARE(action(preview, QStringLiteral("actionPreviousPage"))->isEnabled(), page > 0);
        QCOMPARE(action(preview, QStringLiteral("actionFirstPage"))->isEnabled(), page > 0);
        QCOMPARE(action(preview, QStringLiteral("actionNextPage"))->isEnabled(), page < count - 1);
        QCOMPARE(action(preview, QStringLiteral("actionLastPage"))->isEnabled(), page < count - 1);

        // The page is scrolled into view: its top inside the visible area.
        auto* area = preview.findChild<QScrollArea*>(QStringLiteral("pageArea"));
        const int top = area->verticalScrollBar()->value();
        const QRect rect = preview.pageRect(page);
        // Changing the page must also scroll it so its top edge is within the viewport.
        QVERIFY2(rect.top() >= top && rect.top() < top + area->viewport()->height(),
            qPrintable(QStringLiteral("page top %1, view %2..%3")
                           .arg(rect.top())
                           .arg(top)
                           .arg(top + area->viewport()->height())));
    }

    void scrollingSetsCurrentPage()
    {
        setRows(200);
        ReportPreview preview(m_report.get());
        preview.resize(900, 700);
        preview.show();
        auto* bar = preview.findChild<QScrollArea*>(QStringLiteral("pageArea"))->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);

        // The current page follows the scroll position: scrolling to page 3's top makes it current
        // and the one-based box shows 4.
        bar->setValue(preview.pageRect(3).top());
        QCOMPARE(preview.currentPage(), 3);
        QCOMPARE(preview.findChild<QSpinBox*>(QStringLiteral("pageBox"))->value(), 4);
        // Half-way down page 1 still counts as page 1.
        bar->setValue(preview.pageRect(1).top() + preview.pageRect(1).height() / 2);
        QCOMPARE(preview.currentPage(), 1);
        // At the maximum the last page is current, even if its top cannot reach the top of the
        // viewport.
        bar->setValue(bar->maximum());
        QCOMPARE(preview.currentPage(), preview.pageCount() - 1);
        bar->setValue(0);
        QCOMPARE(preview.currentPage(), 0);
    }

    void shortcuts_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected"); // -1 = the last page
        QTest::newRow("Ctrl+End") << QKeyCombination(Qt::CTRL, Qt::Key_End) << 0 << -1;
        QTest::newRow("Ctrl+Home") << QKeyCombination(Qt::CTRL, Qt::Key_Home) << 3 << 0;
        QTest::newRow("PgDown") << QKeyCombination(Qt::NoModifier, Qt::Key_PageDown) << 1 << 2;
        QTest::newRow("PgUp") << QKeyCombination(Qt::NoModifier, Qt::Key_PageUp) << 3 << 2;
    }

    void shortcuts()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(int, start);
        QFETCH(int, expected);
        setRows(200);
        ReportPreview preview(m_report.get());
        preview.show();
        // Keyboard shortcuts only reach an active window, so the test waits for activation before
        // sending keys.
        QApplication::setActiveWindow(&preview);
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        preview.setCurrentPage(start);
        // Page Down and Page Up move by one page, Ctrl+Home and Ctrl+End jump to the ends.
        QTest::keyClick(&preview, key.key(), key.keyboardModifiers());
        QCOMPARE(preview.currentPage(), expected < 0 ? preview.pageCount() + expected : expected);
    }

    void closeAndEscape()
    {
        ReportPreview preview(m_report.get());
        preview.show();
        QApplication::setActiveWindow(&preview);
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        // Escape closes the preview as a rejected dialog.
        QTest::keyClick(&preview, Qt::Key_Escape);
        QVERIFY(!preview.isVisible());
        QCOMPARE(preview.result(), int(QDialog::Rejected));

        // Shown again to check that the close action hides it too.
        preview.show();
        action(preview, QStringLiteral("actionClose"))->trigger();
        QVERIFY(!preview.isVisible());
    }

    void showRunsMaximised()
    {
        bool ran = false;
        // The runner stands in for exec(): it checks the dialog it is handed and returns 7 so the
        // test can see that value come back unchanged.
        ModalRunner::setRunner([&ran](QDialog* dialog) {
            auto* preview = qobject_cast<ReportPreview*>(dialog);
            // The preview arrives with its object name, the expected window title, maximised, and
            // with pages already prepared before it is run.
            ran = preview && preview->objectName() == QLatin1String("ReportPreview")
                && preview->windowTitle() == QStringLiteral("Önizleme - Korvan Velunta")
                && preview->windowState().testFlag(Qt::WindowMaximized) && preview->pageCount() > 0;
            return 7;
        });
        QCOMPARE(ReportPreview::show(m_report.get(), nullptr), 7);
        QVERIFY(ran);
    }

    void zoomScalesPages_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("expected");
        QTest::newRow("25 %") << 0.25 << 0.25;
        QTest::newRow("50 %") << 0.5 << 0.5;
        QTest::newRow("100 %") << 1.0 << 1.0;
        QTest::newRow("150 %") << 1.5 << 1.5;
        QTest::newRow("400 %") << 4.0 << 4.0;
        // Zoom is clamped to the range 0.25 to 4.0.
        QTest::newRow("below the least") << 0.1 << 0.25;
        QTest::newRow("above the most") << 9.0 << 4.0;
    }

    void zoomScalesPages()
    {
        QFETCH(double, zoom);
        QFETCH(double, expected);
        ReportPreview preview(m_report.get());
        QCOMPARE(preview.zoom(), 1.0);
        preview.setZoom(zoom);
        QCOMPARE(preview.zoom(), expected);
        const QImage image = preview.renderPage(0, preview.zoom());
        // Rendered size follows 96 dpi times zoom: at 1.0 an A4 page is about 793.7 × 1122.5 px,
        // allowed to differ by one pixel.
        QVERIFY(qAbs(image.width() - 210 * kPxPerMmAt100 * expected) <= 1.0);
        QVERIFY(qAbs(image.height() - 297 * kPxPerMmAt100 * expected) <= 1.0);
        // The page on screen has the rendered page's size.
        QCOMPARE(preview.pageRect(0).size(), image.size());
        QCOMPARE(preview.findChild<QComboBox*>(QStringLiteral("zoomBox"))->currentText(),
            QStringLiteral("%%1").arg(qRound(expected * 100)));
    }

    // Fonts follow the zoom like the rest of the page: twice the zoom, twice the text's width.
    void textScalesWithZoom()
    {
        ReportPreview preview(m_report.get());
        // The same page rendered at two zooms, measured over the title's area at each.
        const QImage one = preview.renderPage(0, 1.0);
        const QImage two = preview.renderPage(0, 2.0);
        // The title "[FRU.UNVAN]" at the margins, 100 x 8 mm.
        const QRectF titleMm(10, 10, 100, 8);
        const int w1 = inkWidth(one, QRect(mmToPx(titleMm.topLeft(), 1), mmToPx(titleMm.bottomRight(), 1)));
        const int w2 = inkWidth(two, QRect(mmToPx(titleMm.topLeft(), 2), mmToPx(titleMm.bottomRight(), 2)));
        // More than 50 px of ink shows the title was drawn at all, so the ratio check is
        // meaningful.
        QVERIFY2(w1 > 50, qPrintable(QString::number(w1)));
        // Ink width must roughly double, within 6 % of the larger width, showing fonts scale
        // rather than keep a fixed pixel size.
        QVERIFY2(qAbs(w2 - 2.0 * w1) <= 0.06 * w2, qPrintable(QStringLiteral("%1 vs %2").arg(w1).arg(w2)));
    }

    void zoomControls()
    {
        ReportPreview preview(m_report.get());
        preview.resize(800, 600);
        preview.show();
        auto* box = preview.findChild<QComboBox*>(QStringLiteral("zoomBox"));
        QCOMPARE(box->currentText(), QStringLiteral("%100"));
        auto* area = preview.findChild<QScrollArea*>(QStringLiteral("pageArea"));

        // Ctrl with the wheel zooms; the wheel alone scrolls.
        QWheelEvent wheel(QPointF(20, 20), area->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
        // Zoom moves through fixed steps; those seen here are 0.75, 1.0 and 1.5.
        QCOMPARE(preview.zoom(), 1.5);
        action(preview, QStringLiteral("actionZoomOut"))->trigger();
        QCOMPARE(preview.zoom(), 1.0);
        action(preview, QStringLiteral("actionZoomIn"))->trigger();
        QCOMPARE(preview.zoom(), 1.5);
        action(preview, QStringLiteral("actionZoomOut"))->trigger();
        action(preview, QStringLiteral("actionZoomOut"))->trigger();
        QCOMPARE(preview.zoom(), 0.75);

        // Emitting activated() directly acts like the user choosing that item from the list.
        box->activated(box->findText(QStringLiteral("%200")));
        QCOMPARE(preview.zoom(), 2.0);

        box->lineEdit()->selectAll();
        // A typed value not in the list is also accepted: "%120" gives a zoom of 1.2.
        QTest::keyClicks(box->lineEdit(), QStringLiteral("%120"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(preview.zoom(), 1.2);
        QCOMPARE(box->currentText(), QStringLiteral("%120"));

        preview.setZoom(4.0);
        // At either limit the matching zoom action is disabled.
        QVERIFY(!action(preview, QStringLiteral("actionZoomIn"))->isEnabled());
        preview.setZoom(0.25);
        QVERIFY(!action(preview, QStringLiteral("actionZoomOut"))->isEnabled());

        const int viewportWidth = area->viewport()->width();
        // The fit entries are chosen by their visible text; page width must fit the viewport
        // within 60 px and leave no horizontal scroll bar.
        box->activated(box->findText(QStringLiteral("Sayfa Genişliği")));
        QCOMPARE(preview.fitMode(), ReportPreview::FitMode::PageWidth);
        QCOMPARE(box->currentText(), QStringLiteral("Sayfa Genişliği"));
        QVERIFY(preview.pageRect(0).width() <= viewportWidth);
        QVERIFY(preview.pageRect(0).width() >= viewportWidth - 60);
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);

        box->activated(box->findText(QStringLiteral("Tam Sayfa")));
        QCOMPARE(preview.fitMode(), ReportPreview::FitMode::WholePage);
        QVERIFY(preview.pageRect(0).height() <= area->viewport()->height());
        QVERIFY(preview.pageRect(0).height() >= area->viewport()->height() - 60);

        // A fitted zoom follows the window's size.
        const double fitted = preview.zoom();
        // In a fit mode a resize recomputes the zoom, so a larger window gives a larger zoom while
        // the page still fits.
        preview.resize(1000, 900);
        QVERIFY(preview.zoom() > fitted);
        QVERIFY(preview.pageRect(0).height() <= area->viewport()->height());

        // Any explicit zoom ends the fit mode.
        preview.setZoom(1.0);
        QCOMPARE(preview.fitMode(), ReportPreview::FitMode::None);
    }

    void filledRectangleIsDrawn_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("50 %") << 0.5;
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("200 %") << 2.0;
    }

    void filledRectangleIsDrawn()
    {
        QFETCH(double, zoom);
        ReportPreview preview(m_report.get());
        const QImage image = preview.renderPage(0, zoom);
        // Sampled at the box's centre and 1 mm inside its corner; 1 mm outside must not be dark.
        QVERIFY(isDark(image.pixel(mmToPx(kBlackBoxMm.center(), zoom))));
        QVERIFY(isDark(image.pixel(mmToPx(kBlackBoxMm.topLeft() + QPointF(1, 1), zoom))));
        QVERIFY(!isDark(image.pixel(mmToPx(kBlackBoxMm.topLeft() - QPointF(1, 1), zoom))));
        // 150 mm across, 35 mm down lies in the header band below the locator word and right of
        // the box, where nothing is drawn, so it must be pure white.
        QCOMPARE(qGray(image.pixel(mmToPx(QPointF(150, 35), zoom))), 255);

        // And the window shows it where the page lies, on the grey around the pages.
        preview.setZoom(zoom);
        preview.resize(900, 700);
        preview.show();
        auto* view = preview.findChild<QWidget*>(QStringLiteral("pageView"));
        const QImage shown = view->grab().toImage();
        // The page rectangle is in widget coordinates; it is scaled by the grab's device pixel
        // ratio to find the page in the grabbed image.
        const QPoint origin = preview.pageRect(0).topLeft() * shown.devicePixelRatio();
        QVERIFY(isDark(shown.pixel(origin + mmToPx(kBlackBoxMm.center(), zoom))));
        QCOMPARE(qGray(shown.pixel(origin + mmToPx(QPointF(150, 35), zoom))), 255);
        // Outside the pages the view paints a mid-grey background of value 128.
        QCOMPARE(qGray(shown.pixel(2, 2)), 128);
    }

    void unknownNameIsAnError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("column") << QStringLiteral("[FRA.\"YOK_ALAN\"]") << QStringLiteral("YOK_ALAN");
        QTest::newRow("data set") << QStringLiteral("[XYZ.\"AD\"]") << QStringLiteral("XYZ");
        QTest::newRow("variable") << QStringLiteral("[Fatura_Yazi]") << QStringLiteral("Fatura_Yazi");
    }

    void unknownNameIsAnError()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        // The detail band's only text is changed to refer to a name the report does not know.
        m_report->definition().bands[1].objects[0].text = text;
        ReportPreview preview(m_report.get());
        preview.show();
        // A preparation error leaves no pages instead of showing a partly filled or blank page.
        QCOMPARE(preview.pageCount(), 0);
        QVERIFY2(preview.errorText().contains(name), qPrintable(preview.errorText()));
        auto* label = preview.findChild<QLabel*>(QStringLiteral("errorLabel"));
        QVERIFY(label->isVisible());
        // The label text starts with a fixed prefix and includes the engine's message with the
        // name.
        QVERIFY(label->text().startsWith(QStringLiteral("Rapor hazırlanamadı:")));
        QVERIFY(label->text().contains(name));
        // Exactly one error message box is raised for the failure.
        QCOMPARE(errors().size(), 1);
        QVERIFY(errors().first().text.contains(name));
        QVERIFY(!action(preview, QStringLiteral("actionPrint"))->isEnabled());
        QVERIFY(!action(preview, QStringLiteral("actionExport"))->isEnabled());
    }

    void exportWritesFile_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("pdf") << QStringLiteral("pdf");
        QTest::newRow("png") << QStringLiteral("png");
    }

    void exportWritesFile()
    {
        QFETCH(QString, extension);
        const QString file = path(QStringLiteral("irsaliye.") + extension);
        // This responder returns a path, as if the user chose a file, instead of cancelling.
        MessageService::setFileResponder([this, file](const MessageService::FileRequest& r) {
            m_fileRequests << r;
            return file;
        });
        ReportPreview preview(m_report.get());
        // Each export format has its own action, named after its extension.
        QAction* a = action(preview, QStringLiteral("actionExport_") + extension);
        QVERIFY(a);
        QVERIFY(a->isEnabled());
        a->trigger();

        QCOMPARE(m_fileRequests.size(), 1);
        QVERIFY(m_fileRequests.first().save);
        QCOMPARE(m_fileRequests.first().defaultSuffix, extension);
        QVERIFY(!m_fileRequests.first().confirmOverwrite); // exports replace their file without asking
        // The dialog filter must list the format's pattern, e.g. "*.pdf".
        QVERIFY(m_fileRequests.first().filter.contains(QStringLiteral("*.") + extension));
        QVERIFY(m_messages.isEmpty());
        QVERIFY(QFile::exists(file));
        if (extension == QLatin1String("pdf")) {
            QCOMPARE(pdfInfo(file).pages, preview.pageCount());
        } else {
            // For PNG only the first page's file is opened; it must be portrait.
            const QImage image(file);
            QVERIFY(!image.isNull());
            QVERIFY(image.height() > image.width()); // an upright A4 page
        }
    }

    void exportCancelledWritesNothing()
    {
        ReportPreview preview(m_report.get());
        // The default file responder returns an empty path, so the export stops without writing or
        // reporting anything.
        action(preview, QStringLiteral("actionExport_pdf"))->trigger();
        QCOMPARE(m_fileRequests.size(), 1);
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    void exportReplacesWithoutAsking()
    {
        // A four-byte file that is not a PDF is written first, so the check shows the export
        // replaced it.
        const QString file = path(QStringLiteral("eski.pdf"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("eski");
        }
        ReportPreview preview(m_report.get());
        QVERIFY(preview.exportTo(ExportFormat::Pdf, file));
        QVERIFY(m_messages.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The replaced file starts with the PDF header instead of the old bytes.
        QVERIFY(f.read(4) == "%PDF");
    }

    void exportErrorIsShown()
    {
        // A folder where the file should go cannot be written over.
        const QString file = path(QStringLiteral("klasor.pdf"));
        // A directory where the export file should go, so opening it for writing fails.
        QVERIFY(QDir().mkpath(file));
        ReportPreview preview(m_report.get());
        QVERIFY(!preview.exportTo(ExportFormat::Pdf, file));
        QCOMPARE(errors().size(), 1);
        // The failed export must not remove or replace the directory.
        QVERIFY(QFileInfo(file).isDir());
    }

    void printRange_data()
    {
        // The range is passed as an int and cast back to QPrinter::PrintRange.
        QTest::addColumn<int>("range"); // QPrinter::PrintRange
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("current");
        // A negative expectation means that many fewer than all pages.
        QTest::addColumn<int>("expected"); // negative: so many fewer than all
        QTest::newRow("all") << int(QPrinter::AllPages) << 0 << 0 << 0 << 0;
        QTest::newRow("2 to 3") << int(QPrinter::PageRange) << 2 << 3 << 0 << 2;
        // from and to are one-based; pages 3 to 99 on a shorter report print from 3 to the end,
        // i.e. all but two.
        QTest::newRow("3 to past the end") << int(QPrinter::PageRange) << 3 << 99 << 0 << -2;
        // The current page is index 2, and only that page is printed.
        QTest::newRow("current page") << int(QPrinter::CurrentPage) << 0 << 0 << 2 << 1;
    }

    void printRange()
    {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, current);
        QFETCH(int, expected);
        setRows(200);
        ReportPreview preview(m_report.get());
        preview.setCurrentPage(current);
        const QString file = path(QStringLiteral("baski.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, file);
        printer.setPrintRange(QPrinter::PrintRange(range));
        printer.setFromTo(from, to);
        QVERIFY(preview.printTo(printer));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(pdfInfo(file).pages, expected > 0 ? expected : preview.pageCount() + expected);
    }

    void printReportRange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("expected"); // -1: no file at all
        // A "to" of 0 means up to the last page.
        QTest::newRow("all") << 1 << 0 << 5;
        QTest::newRow("from 2 to the end") << 2 << 0 << 4;
        // A "from" below 1 starts at the first page, so 0 to 2 prints two pages.
        QTest::newRow("from before the first") << 0 << 2 << 2;
        QTest::newRow("the last") << 5 << 5 << 1;
        // A start past the last page prints nothing and no PDF file is created.
        QTest::newRow("past the end") << 6 << 0 << -1;
    }

    void printReportRange()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, expected);
        PreparedReport prepared;
        // Five empty A4 pages; printReport is called directly with one-based bounds.
        prepared.pages.resize(5, PreparedPage { QSizeF(210, 297), {} });
        const QString file = path(QStringLiteral("aralik.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, file);
        printReport(prepared, printer, from, to);
        if (expected < 0)
            QVERIFY(!QFile::exists(file));
        else
            QCOMPARE(pdfInfo(file).pages, expected);
    }

    void printPaper_data()
    {
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<double>("heightMm");
        QTest::newRow("A4") << 210.0 << 297.0;
        QTest::newRow("A4 landscape") << 297.0 << 210.0;
        QTest::newRow("A5") << 148.0 << 210.0;
        QTest::newRow("custom") << 100.0 << 150.0;
        QTest::newRow("custom landscape") << 240.0 << 120.0;
    }

    void printPaper()
    {
        QFETCH(double, widthMm);
        QFETCH(double, heightMm);
        m_report->definition().page.widthMm = widthMm;
        m_report->definition().page.heightMm = heightMm;
        // Smaller margins let the 40 mm header and three 10 mm rows fit even on the 150 mm custom
        // paper, which leaves 140 mm.
        m_report->definition().page.topMm = 5;
        m_report->definition().page.bottomMm = 5;
        setRows(3);
        ReportPreview preview(m_report.get());
        QVERIFY(preview.pageCount() > 0);
        const QString file = path(QStringLiteral("kagit.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, file);
        // The printer is set to Letter first; the PDF must still come out in the report's own
        // size.
        printer.setPageSize(QPageSize(QPageSize::Letter)); // the report's own paper wins
        QVERIFY(preview.printTo(printer));
        const QSizeF size = pdfInfo(file).pageSizePt;
        const double ptPerMm = 72.0 / 25.4;
        // PDF sizes are in points: mm × 72 / 25.4, e.g. A4 is about 595.28 × 841.89 pt.
        QVERIFY2(qAbs(size.width() - widthMm * ptPerMm) < 1.0 && qAbs(size.height() - heightMm * ptPerMm) < 1.0,
            qPrintable(QStringLiteral("%1 x %2 pt").arg(size.width()).arg(size.height())));
    }

    // The printer's fitting offset moves everything printed, measured from the paper's edge.
    void printerOffsetMovesPrint()
    {
        const QString plain = path(QStringLiteral("ofsetsiz.pdf"));
        const QString shifted = path(QStringLiteral("ofsetli.pdf"));
        ReportPreview preview(m_report.get());
        {
            QPrinter printer(QPrinter::HighResolution);
            pdfPrinter(printer, plain);
            QVERIFY(preview.printTo(printer));
        }
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, shifted);
        // The offset is stored under the printer's name and picked up by printTo; it is given in
        // millimetres.
        QVERIFY(PrinterOffsets::setOffset(printer.printerName(), QPointF(5, 7)));
        QVERIFY(preview.printTo(printer));

        const auto before = wordPosition(plain, QStringLiteral("OFSET"));
        const auto after = wordPosition(shifted, QStringLiteral("OFSET"));
        QVERIFY(before && after);
        const double ptPerMm = 72.0 / 25.4;
        // Full page: the word sits at its template place (band at the 10 mm margin + 100 mm).
        QVERIFY2(before->x() > 110 * ptPerMm && before->x() < 113 * ptPerMm, qPrintable(QString::number(before->x())));
        // The offset of 5 mm across and 7 mm down shifts the word by about 14.17 pt and 19.84 pt.
        QVERIFY2(
            qAbs(after->x() - before->x() - 5 * ptPerMm) < 0.5, qPrintable(QString::number(after->x() - before->x())));
        QVERIFY2(
            qAbs(after->y() - before->y() - 7 * ptPerMm) < 0.5, qPrintable(QString::number(after->y() - before->y())));
    }

    void printAction_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("printed") << true;
        QTest::newRow("cancelled") << false;
    }

    void printAction()
    {
        QFETCH(bool, accept);
        setRows(200);
        const QString file = path(QStringLiteral("yazdir.pdf"));
        int minPage = -1, maxPage = -1;
        // The runner stands in for the user: it reads the page bounds offered by the dialog, then
        // picks a PDF file and pages 2 to 3.
        ModalRunner::setRunner([&](QDialog* dialog) {
            auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
            if (!printDialog)
                return int(QDialog::Rejected);
            minPage = printDialog->minPage();
            maxPage = printDialog->maxPage();
            // What the user picks in the dialog: a file, pages 2 to 3.
            QPrinter* printer = printDialog->printer();
            pdfPrinter(*printer, file);
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(2, 3);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
        ReportPreview preview(m_report.get());
        action(preview, QStringLiteral("actionPrint"))->trigger();
        // The print dialog's page bounds are one-based: from 1 to the page count.
        QCOMPARE(minPage, 1);
        QCOMPARE(maxPage, preview.pageCount());
        // A cancelled dialog prints nothing and creates no file.
        QCOMPARE(QFile::exists(file), accept);
        if (accept)
            QCOMPARE(pdfInfo(file).pages, 2);
        QVERIFY(m_messages.isEmpty());
    }

    void pageSetupPaper_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QSizeF>("expectedPt");
        // A5 landscape is 210 × 148 mm, about 595.28 × 419.53 pt.
        QTest::newRow("A5 landscape chosen") << true << QSizeF(595.28, 419.53);
        // A cancelled dialog keeps the report's A4 portrait size, about 595.28 × 841.89 pt.
        QTest::newRow("cancelled keeps the report's") << false << QSizeF(595.28, 841.89);
    }

    void pageSetupPaper()
    {
        QFETCH(bool, accept);
        QFETCH(QSizeF, expectedPt);
        ReportPreview preview(m_report.get());
        bool onPreviewPrinter = false;
        // The runner changes the printer in both rows, so a rejected dialog must leave the
        // report's paper in effect even though the preview's own printer was altered.
        ModalRunner::setRunner([&](QDialog* dialog) {
            auto* setup = qobject_cast<QPageSetupDialog*>(dialog);
            if (!setup)
                return int(QDialog::Rejected);
            // The page setup dialog must work on the preview's own printer, not a copy.
            onPreviewPrinter = setup->printer() == &preview.printer();
            setup->printer()->setPageSize(QPageSize(QPageSize::A5));
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
        action(preview, QStringLiteral("actionPageSetup"))->trigger();
        QVERIFY(onPreviewPrinter);

        const QString file = path(QStringLiteral("sayfa.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, file);
        // The chosen paper carries over to a different printer passed to printTo.
        QVERIFY(preview.printTo(printer));
        const QSizeF size = pdfInfo(file).pageSizePt;
        QVERIFY2(qAbs(size.width() - expectedPt.width()) < 1.0 && qAbs(size.height() - expectedPt.height()) < 1.0,
            qPrintable(QStringLiteral("%1 x %2 pt").arg(size.width()).arg(size.height())));
    }

    void printerThatCannotOpenIsAnError()
    {
        ReportPreview preview(m_report.get());
        QPrinter printer(QPrinter::HighResolution);
        // The folders in the path do not exist, so the PDF file cannot be opened.
        pdfPrinter(printer, path(QStringLiteral("yok/olmayan/klasor.pdf")));
        // printTo reports the failure through one error message and returns false.
        QVERIFY(!preview.printTo(printer));
        QCOMPARE(errors().size(), 1);
        // The underlying printReport throws ReportError rather than returning.
        QVERIFY_THROWS_EXCEPTION(ReportError, printReport(preview.prepared(), printer));
    }

    void designHook_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<double>("heightAfter");
        QTest::addColumn<bool>("errorAfter");
        const QString good = QStringLiteral("[FRA.\"AD\"]");
        const QString changed = QStringLiteral("[FRA.\"AD\"] yeni");
        const QString broken = QStringLiteral("[FRA.\"YOK_ALAN\"]");
        // Twenty-millimetre rows instead of 10 mm need more pages for the same 100 rows.
        QTest::newRow("taller rows") << good << changed << 20.0 << false;
        QTest::newRow("a broken template fixed") << broken << changed << 20.0 << false;
        // The height stays at 10 mm; only the broken text is applied.
        QTest::newRow("a good template broken") << good << broken << 10.0 << true;
    }

    void designHook()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(double, heightAfter);
        QFETCH(bool, errorAfter);
        m_report->definition().bands[1].objects[0].text = before;
        setRows(100);
        ReportPreview preview(m_report.get());
        // In the "a broken template fixed" row this is 0, so the later page-count increase still
        // holds.
        const int pagesBefore = preview.pageCount();

        QAction* design = action(preview, QStringLiteral("actionDesign"));
        // The design action stays disabled until an opener is installed and the preview refreshed.
        QVERIFY(!design->isEnabled()); // nothing to open yet
        int calls = 0;
        // The opener stands in for the designer: it must receive the previewed report and the
        // preview as parent, and changes the template in place.
        ReportPreview::setDesignerOpener([&](Report* report, QWidget* parent) {
            ++calls;
            QCOMPARE(report, m_report.get());
            QCOMPARE(parent, &preview);
            report->definition().bands[1].heightMm = heightAfter;
            report->definition().bands[1].objects[0].text = after;
        });
        preview.refresh();
        QVERIFY(design->isEnabled());
        // Messages raised while building a preview from a broken template are discarded, so only
        // those from after the design step are counted.
        m_messages.clear();
        // After the opener returns, the preview prepares the report again and updates pages, label
        // and page box.
        design->trigger();
        QCOMPARE(calls, 1);

        auto* label = preview.findChild<QLabel*>(QStringLiteral("errorLabel"));
        if (errorAfter) {
            QVERIFY(pagesBefore > 0);
            // A template broken by the designer drops every page prepared before.
            QCOMPARE(preview.pageCount(), 0);
            QVERIFY(preview.prepared().pages.isEmpty());
            QVERIFY(preview.errorText().contains(QStringLiteral("YOK_ALAN")));
            QVERIFY(label->isVisibleTo(&preview));
            QCOMPARE(errors().size(), 1);
            QCOMPARE(preview.findChild<QSpinBox*>(QStringLiteral("pageBox"))->text(), QStringLiteral("0 / 0"));
            return;
        }
        QCOMPARE(preview.errorText(), QString());
        QVERIFY(!label->isVisibleTo(&preview));
        QVERIFY(m_messages.isEmpty());
        // When it succeeds, the pages come from a fresh preparation of the changed template,
        // matching a separate prepare() call.
        QCOMPARE(preview.pageCount(), int(m_report->prepare().pages.size()));
        QVERIFY(preview.pageCount() > pagesBefore);
        // The first page's items must hold the changed text filled in for row 1.
        const auto& items = preview.prepared().pages.first().items;
        QVERIFY(std::any_of(items.begin(), items.end(),
            [](const PreparedItem& i) { return i.text == QStringLiteral("Satır 1 yeni"); }));
    }
};

QTEST_MAIN(TestReportPreview)
#include "test_report_preview.moc"
