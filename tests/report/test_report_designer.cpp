/*
 * Drives the report designer dialog through its public methods, its named child widgets and
 * synthetic mouse, key and drag events, then checks the working document, the undo stack and the
 * files it writes. Before each test, init makes a temporary program folder, two bound table
 * sources and a Report. It also replaces the message, file and modal dialog services with
 * recorders, so no dialog blocks a test. Most tests open the designer on sampleTemplate, act on
 * it, and compare the designer's document with that template or with a copy taken before the
 * change. Each data-driven test has a _data method that fills columns and a test that fetches them
 * row by row, and cleanup tears everything down so that each object goes before whatever it points
 * to.
 */
#include "platform/app_paths.h"
#include "report/designer_canvas.h"
#include "report/designer_panels.h"
#include "report/printer_offsets.h"
#include "report/report_data.h"
#include "report/report_designer.h"
#include "report/report_engine.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace report;

namespace {

// Header (FRU), detail list (FRA) and page footer, with a few objects in each.
ReportTemplate sampleTemplate()
{
    // Geometry is in millimetres from the band's top-left. The band indices 0, 1 and 2 used
    // throughout the tests are header, detail and page footer in this order, and header object 0
    // is the title at (10, 5, 60, 6).
    ReportTemplate t;
    Band header;
    header.type = BandType::Header;
    header.name = QStringLiteral("header");
    header.dataSet = QStringLiteral("FRU");
    header.heightMm = 30;
    ReportObject title;
    title.name = QStringLiteral("Unvan");
    title.text = QStringLiteral("[FRU.\"UNVANI\"]");
    title.geometry = QRectF(10, 5, 60, 6);
    ReportObject rule;
    rule.type = ObjectType::Line;
    rule.name = QStringLiteral("Cizgi1");
    rule.geometry = QRectF(0, 20, 100, 0);
    header.objects = { title, rule };

    Band detail;
    detail.type = BandType::Detail;
    detail.name = QStringLiteral("detail");
    detail.dataSet = QStringLiteral("FRA");
    detail.heightMm = 6;
    ReportObject item;
    item.name = QStringLiteral("Stok");
    item.text = QStringLiteral("[FRA.\"STOK_ADI\"]");
    item.geometry = QRectF(0, 0, 80, 6);
    ReportObject amount;
    amount.name = QStringLiteral("Tutar");
    amount.text = QStringLiteral("[FRA.\"TUTAR\"]");
    // Starts at x 150, well clear of the item that ends at 80, so a click at band x 160 hits only
    // this object.
    amount.geometry = QRectF(150, 0, 40, 6);
    amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
    amount.formatKind = FormatKind::Number;
    amount.format = QStringLiteral("#,##0.00");
    detail.objects = { item, amount };

    Band footer;
    footer.type = BandType::PageFooter;
    footer.name = QStringLiteral("pageFooter");
    footer.heightMm = 10;
    ReportObject page;
    page.name = QStringLiteral("SayfaNo");
    // The footer's only object; tests that add to band 2 expect it at index 0 and the new object
    // at index 1.
    page.text = QStringLiteral("Sayfa [PAGE] / [PAGES]");
    page.geometry = QRectF(140, 2, 50, 5);
    footer.objects = { page };

    t.bands = { header, detail, footer };
    return t;
}

QImage testImage(int w, int h)
{
    // A single fill colour in plain 32-bit RGB, so only the pixel size and the resolution matter
    // when the image is re-encoded later.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0x30));
    // 3780 dots per metre is 3.78 dots per millimetre, so a 40 by 20 pixel image measures about
    // 10.58 by 5.29 mm; the picture tests expect that as the object size.
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    return image;
}

} // namespace

// Declared ahead so that the Change alias below can name the test class in its signature.
class TestReportDesigner;
using Change = std::function<void(ReportDesigner&, TestReportDesigner&)>;
// Registers the std::function type so that QTest::addColumn and QFETCH can carry one lambda per
// data row of undoRedo.
Q_DECLARE_METATYPE(Change)

// The report designer: typed and dragged geometry, the grid, undo of every kind of change,
// fields dropped from the data tree, saving, closing and the printer offset.
class TestReportDesigner : public QObject {
    Q_OBJECT

public:
    // A new temporary folder for each test function. It serves as the program folder and holds the
    // reports folder, and it is removed last in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Column sources bound as FRU and FRA in init; the report holds them by raw pointer, so they
    // must outlive it.
    std::unique_ptr<TableSource> m_fru;
    std::unique_ptr<TableSource> m_fra;
    // The report each designer is given by raw pointer; saved definitions and file names land
    // here.
    std::unique_ptr<Report> m_report;
    std::unique_ptr<ReportDesigner> m_designer;
    // Every message the designer asked the message service to show, in order.
    QList<MessageService::Message> m_messages;
    // Answers handed out one per message, the first queued going first; once the queue is empty
    // the responder falls back to a default.
    QList<MessageService::Answer> m_answers;
    // File chooser requests, recorded with their save flag, filter, default suffix and directory.
    QList<MessageService::FileRequest> m_fileRequests;
    // The path returned for every file request; an empty string acts as a cancelled chooser.
    QString m_fileAnswer;
    // An optional per-test handler that fills in and answers a modal dialog; while it is unset,
    // every dialog is rejected.
    std::function<int(QDialog*)> m_dialogRunner;
    // Object names of the dialogs run through the modal runner, used to check which dialog
    // appeared.
    QStringList m_dialogs;

    // Created empty in init; every report file the tests write goes inside it.
    QString reportsDir() const { return m_dir->filePath(QStringLiteral("raporlar")); }
    // This is only a path: the file exists once a save writes it, and the closing and save-as
    // tests rely on that.
    QString reportFile() const { return reportsDir() + QStringLiteral("/fatura.fr3"); }

    // Sets the definition and the file name before building the designer, so the new designer
    // starts from them; reassigning m_designer destroys any earlier one. The fixed size leaves
    // room on the canvas for the band coordinates the mouse tests use. Waiting for exposure lets
    // real mouse and paint events reach the window.
    ReportDesigner& open(const ReportTemplate& t, const QString& fileName)
    {
        m_report->setDefinition(t);
        m_report->setFileName(fileName);
        m_designer = std::make_unique<ReportDesigner>(m_report.get());
        m_designer->resize(1400, 950);
        m_designer->show();
        if (!QTest::qWaitForWindowExposed(m_designer.get()))
            qWarning("designer not exposed");
        return *m_designer;
    }

    ReportDesigner& openSample() { return open(sampleTemplate(), reportFile()); }

    // Looks up a child of the designer by object name. On a miss it logs a warning naming the
    // widget and returns null.
    template <typename T = QWidget> T* widget(const QString& name) const
    {
        T* w = m_designer->findChild<T*>(name);
        if (!w)
            qWarning("no widget %s", qPrintable(name));
        return w;
    }

    // Reads the designer's working copy, not the report, which changes only on save.
    const ReportObject& object(int band, int index) const
    {
        return m_designer->document().bands.at(band).objects.at(index);
    }

    // Scene coordinates are millimetres; the result is in viewport pixels at the current zoom and
    // scroll position.
    QPoint toView(QPointF sceneMm) const { return m_designer->canvas()->mapFromScene(sceneMm); }

    // Presses at one scene point, moves over the way in two steps and lets go at another.
    bool drag(QPointF fromScene, QPointF toScene, Qt::KeyboardModifiers modifiers = {})
    {
        DesignerCanvas* c = m_designer->canvas();
        // Centring on the midpoint gives both ends the best chance of being on screen together. If
        // either end still falls outside the viewport, nothing is sent and false makes the
        // caller's QVERIFY fail instead of pressing somewhere else.
        c->centerOn((fromScene + toScene) / 2);
        QWidget* vp = c->viewport();
        const QPoint a = toView(fromScene);
        const QPoint b = toView(toScene);
        if (!vp->rect().contains(a) || !vp->rect().contains(b))
            return false;
        QTest::mousePress(vp, Qt::LeftButton, modifiers, a);
        // The intermediate move lets the canvas see motion before the target is reached, as in a
        // real drag.
        QTest::mouseMove(vp, (a + b) / 2);
        QTest::mouseMove(vp, b);
        QTest::mouseRelease(vp, Qt::LeftButton, modifiers, b);
        return true;
    }

    void click(QPointF scene, Qt::KeyboardModifiers modifiers = {})
    {
        DesignerCanvas* c = m_designer->canvas();
        // Scrolls with a 20 pixel margin first, so that the point mapped by toView lies inside the
        // viewport.
        c->ensureVisible(QRectF(scene, QSizeF(1, 1)), 20, 20);
        QTest::mouseClick(c->viewport(), Qt::LeftButton, modifiers, toView(scene));
    }

    void typeInto(QLineEdit* edit, const QString& text)
    {
        // Selecting all makes the typed text replace the old value, and Return commits it the way
        // a user confirms the field.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QString writeImage(const QString& name, const QImage& image)
    {
        // With no format given, QImage::save picks the format from the suffix, so a .png or .jpg
        // name decides the encoding.
        const QString path = m_dir->filePath(name);
        image.save(path);
        return path;
    }

    // Sends a drag of a data tree item over the canvas and drops it; true when the drop was taken.
    bool dropExpression(const QString& expression, QPointF scene)
    {
        DataTree* tree = m_designer->dataTree();
        // Returns false without sending anything when the tree has no entry for the expression or
        // gives no mime data.
        QTreeWidgetItem* item = tree->findExpression(expression);
        if (!item)
            return false;
        tree->setCurrentItem(item);
        // The mime data comes from the tree's own model, so the canvas receives the same payload
        // as in a real drag; the unique_ptr deletes it after the events.
        std::unique_ptr<QMimeData> mime(tree->model()->mimeData({ tree->currentIndex() }));
        if (!mime)
            return false;
        DesignerCanvas* c = m_designer->canvas();
        c->ensureVisible(QRectF(scene, QSizeF(1, 1)), 30, 30);
        QWidget* vp = c->viewport();
        const QPoint pos = toView(scene);
        // The tree offers a move too (with Shift held); taking it would remove the tree's item.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // Enter, move and drop go to the viewport in the order the drag system uses. The drop
        // counts only when enter and drop were both accepted and the canvas chose a copy.
        QDragEnterEvent enter(pos, actions, mime.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(pos, actions, mime.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(vp, &move);
        QDropEvent drop(QPointF(pos), actions, mime.get(), Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(vp, &drop);
        return enter.isAccepted() && drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }

private Q_SLOTS:
    void init()
    {
        // Per-test setup with a fresh folder, sources, report and recorders, so no test sees
        // another test's files, messages or answers.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(reportsDir()));
        // Points the application paths at the temporary folder, where the printer offset settings
        // are written.
        AppPaths::setProgramFolder(m_dir->path());
        m_fru = std::make_unique<TableSource>(QStringList { QStringLiteral("UNVANI"), QStringLiteral("ADRES") });
        m_fra = std::make_unique<TableSource>(
            QStringList { QStringLiteral("STOK_ADI"), QStringLiteral("MIKTAR"), QStringLiteral("TUTAR") });
        m_report = std::make_unique<Report>();
        // This binding order is the FRU-then-FRA order that the data tree and the data set
        // question show.
        m_report->bindDataSet(QStringLiteral("FRU"), m_fru.get());
        m_report->bindDataSet(QStringLiteral("FRA"), m_fra.get());
        m_messages.clear();
        m_answers.clear();
        m_fileRequests.clear();
        m_fileAnswer.clear();
        m_dialogRunner = nullptr;
        m_dialogs.clear();
        // Records each message and uses queued answers first. Otherwise an Ok-only message gets Ok
        // and any other gets Cancel, so questions default to backing out.
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_messages.append(m);
            if (!m_answers.isEmpty())
                return m_answers.takeFirst();
            return m.buttons == MessageService::Buttons::Ok ? MessageService::Answer::Ok
                                                            : MessageService::Answer::Cancel;
        });
        // Returns the same m_fileAnswer for every request; an empty answer means the chooser was
        // cancelled.
        MessageService::setFileResponder([this](const MessageService::FileRequest& r) {
            m_fileRequests.append(r);
            return m_fileAnswer;
        });
        // Modal dialogs never block: each one's name is recorded, and it is answered by
        // m_dialogRunner or rejected.
        ModalRunner::setRunner([this](QDialog* d) {
            m_dialogs.append(d->objectName());
            return m_dialogRunner ? m_dialogRunner(d) : int(QDialog::Rejected);
        });
    }

    void cleanup()
    {
        // The designer is destroyed before the report it points to, and the report before the
        // sources bound to it.
        m_designer.reset();
        m_report.reset();
        m_fru.reset();
        m_fra.reset();
        // The hooks are cleared while the fixture still exists, so no later call reaches the
        // recorders after this test's members are gone.
        MessageService::setResponder(nullptr);
        MessageService::setFileResponder(nullptr);
        ModalRunner::setRunner(nullptr);
        // The program folder is reset before the temporary folder it names is deleted.
        AppPaths::setProgramFolder(QString());
        m_dir.reset();
    }

    // --- opening

    void designRunsMaximisedThroughModalRunner()
    {
        // design() is given the report and runs the designer through ModalRunner. The handler
        // reads the title, window state and band count while the dialog is shown, and its Rejected
        // result is what design returns.
        m_report->setDefinition(sampleTemplate());
        m_report->setFileName(reportFile());
        QString title;
        bool maximised = false;
        int bands = -1;
        m_dialogRunner = [&](QDialog* d) {
            title = d->windowTitle();
            maximised = d->windowState() & Qt::WindowMaximized;
            // The dialog passed to the runner is the designer itself, so it can be cast to read
            // its document.
            bands = int(static_cast<ReportDesigner*>(d)->document().bands.size());
            return int(QDialog::Rejected);
        };
        QCOMPARE(ReportDesigner::design(m_report.get(), nullptr), int(QDialog::Rejected));
        QCOMPARE(m_dialogs, QStringList { QStringLiteral("ReportDesigner") });
        QCOMPARE(title, QStringLiteral("Rapor Tasarımı - fatura.fr3 - Korvan Velunta"));
        QVERIFY(maximised);
        QCOMPARE(bands, 3);
    }

    void emptyReportOpensWithBlankA4Page()
    {
        // An empty template with no file name: the designer supplies an A4 page of 210 by 297 mm
        // with 10 mm margins and a new-report title, and it counts as unmodified.
        ReportDesigner& d = open(ReportTemplate(), QString());
        QCOMPARE(d.windowTitle(), QStringLiteral("Rapor Tasarımı - Yeni Rapor - Korvan Velunta"));
        QVERIFY(d.document().bands.isEmpty());
        QCOMPARE(d.document().page.widthMm, 210.0);
        QCOMPARE(d.document().page.heightMm, 297.0);
        for (double margin : { d.document().page.leftMm, d.document().page.topMm, d.document().page.rightMm,
                 d.document().page.bottomMm })
            QCOMPARE(margin, 10.0);
        QVERIFY(!d.isModified());
        // The scene is in millimetres and covers at least the whole page.
        QVERIFY(d.canvas()->sceneRect().contains(QRectF(0, 0, 210, 297)));
        // Nothing can be placed without a band, and nothing is changed by trying.
        QCOMPARE(d.addObject(ObjectType::Text, 0, QRectF(0, 0, 10, 5)), -1);
        QCOMPARE(d.addField(QStringLiteral("FRU"), QStringLiteral("UNVANI"), 0, QPointF()), -1);
        QCOMPARE(d.undoStack()->count(), 0);
        // With nothing selected, the property panel's title is the page's.
        QCOMPARE(widget<QLabel>(QStringLiteral("propertyTitle"))->text(), QStringLiteral("Sayfa"));
    }

    void dataTreeListsBoundFieldsAndBuiltIns()
    {
        // The tree lists each bound column as a bracketed expression, along with page, pages,
        // date, time, a sum template and a default variable.
        ReportDesigner& d = openSample();
        DataTree* tree = d.dataTree();
        for (const char* e : { "[FRU.\"UNVANI\"]", "[FRU.\"ADRES\"]", "[FRA.\"STOK_ADI\"]", "[FRA.\"MIKTAR\"]",
                 "[FRA.\"TUTAR\"]", "[PAGE]", "[PAGES]", "[DATE]", "[TIME]", "[SUM(DS.\"FIELD\")]", "[Fatura_Yazi]" })
            QVERIFY2(tree->findExpression(QString::fromUtf8(e)), e);
        // FRU has no TUTAR column, so this expression is absent even though FRA has one.
        QVERIFY(!tree->findExpression(QStringLiteral("[FRU.\"TUTAR\"]")));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("FRU"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("FRA"));
    }

    // A report that names its variables offers those, with what they print, instead.
    void dataTreeListsTheReportsOwnVariables()
    {
        // Each pair is a variable name and its description.
        m_report->setVariableList({ { QStringLiteral("Donem"), QStringLiteral("Tarih aralığı") },
            { QStringLiteral("EBelge_Bilgisi"), QStringLiteral("e-Belge") } });
        ReportDesigner& d = openSample();
        DataTree* tree = d.dataTree();
        QTreeWidgetItem* period = tree->findExpression(QStringLiteral("[Donem]"));
        QVERIFY(period);
        // The item text shows the expression, two spaces, then the description.
        QCOMPARE(period->text(0), QStringLiteral("[Donem]  Tarih aralığı"));
        QVERIFY(tree->findExpression(QStringLiteral("[EBelge_Bilgisi]")));
        // The report's own variables replace the default Fatura_Yazi entry.
        QVERIFY(!tree->findExpression(QStringLiteral("[Fatura_Yazi]")));
    }

    // --- typed geometry

    void typedGeometry_data()
    {
        // editor is the object name of the line edit, typed is the text entered, expected is the
        // title's geometry afterwards and shown is the edit's text after the commit.
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<QString>("shown");

        // Comma and point are both accepted as the decimal separator, and the edit shows the value
        // back with a comma.
        QTest::newRow("x with a comma") << "editX"
                                        << "12,5" << QRectF(12.5, 5, 60, 6) << "12,5";
        QTest::newRow("y with a point") << "editY"
                                        << "7.25" << QRectF(10, 7.25, 60, 6) << "7,25";
        QTest::newRow("width") << "editW"
                               << "45,3" << QRectF(10, 5, 45.3, 6) << "45,3";
        QTest::newRow("height") << "editH"
                                << "8" << QRectF(10, 5, 60, 8) << "8";
        // Typed values are kept as typed: 10.37 is not rounded to the 1 mm grid.
        QTest::newRow("off the grid stays") << "editX"
                                            << "10,37" << QRectF(10.37, 5, 60, 6) << "10,37";
        // Rejected input leaves the geometry alone and restores the old text, so a non-number in X
        // shows 10 again and a negative width shows 60 again.
        QTest::newRow("not a number") << "editX"
                                      << "on iki" << QRectF(10, 5, 60, 6) << "10";
        QTest::newRow("negative width") << "editW"
                                        << "-5" << QRectF(10, 5, 60, 6) << "60";
        // 5,0 equals the current y of 5, so nothing changes and the edit shows the plain 5.
        QTest::newRow("same value") << "editY"
                                    << "5,0" << QRectF(10, 5, 60, 6) << "5";
    }

    void typedGeometry()
    {
        QFETCH(QString, editor);
        QFETCH(QString, typed);
        QFETCH(QRectF, expected);
        QFETCH(QString, shown);
        ReportDesigner& d = openSample();
        // Selects the header title, so the geometry edits are shown and apply to it.
        d.selectObject(0, 0);
        auto* edit = widget<QLineEdit>(editor);
        QVERIFY(edit);
        QVERIFY(edit->isVisibleTo(&d));
        typeInto(edit, typed);
        QCOMPARE(object(0, 0).geometry, expected);
        // An undo entry exists only when the geometry actually changed, that is, when the expected
        // rect differs from the title's original (10, 5, 60, 6).
        QCOMPARE(d.undoStack()->count(), expected == QRectF(10, 5, 60, 6) ? 0 : 1);
        QCOMPARE(edit->text(), shown);
        // The line beside the title is untouched.
        QCOMPARE(d.document().bands[0].objects[1], sampleTemplate().bands[0].objects[1]);
    }

    void setGeometryIsNotSnapped()
    {
        ReportDesigner& d = openSample();
        // Snapping is on by default, yet setObjectGeometry stores 151.23 and 0.4 exactly.
        QVERIFY(d.snapToGrid());
        QVERIFY(d.setObjectGeometry(1, 1, QRectF(151.23, 0.4, 38.77, 5.6)));
        QCOMPARE(object(1, 1).geometry, QRectF(151.23, 0.4, 38.77, 5.6));
        // Setting the geometry also selects that object.
        QCOMPARE(d.selectedObjects(), (QList<ObjectRef> { { 1, 1 } }));
        // The panel follows the document.
        QCOMPARE(widget<QLineEdit>(QStringLiteral("editX"))->text(), QStringLiteral("151,23"));
        // Returns false and pushes no undo step when the geometry is unchanged or the object index
        // is out of range; band 1 has only two objects.
        QVERIFY(!d.setObjectGeometry(1, 1, QRectF(151.23, 0.4, 38.77, 5.6)));
        QVERIFY(!d.setObjectGeometry(1, 5, QRectF(0, 0, 1, 1)));
        QCOMPARE(d.undoStack()->count(), 1);
    }

    void snapRoundsToTheGrid_data()
    {
        QTest::addColumn<double>("grid");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("expected");

        // Worked cases: on a 1 mm grid 12.49 rounds to 12 and 3.5 to 4. On 2.5 mm, 3.74/2.5 =
        // 1.496 gives 2.5 and 3.76/2.5 = 1.504 gives 5. On 0.5 mm, -1.3/0.5 = -2.6 gives -1.5 and
        // 0.26 gives 0.5. With snapping off the point passes through unchanged.
        QTest::newRow("1 mm") << 1.0 << true << QPointF(12.49, 3.5) << QPointF(12, 4);
        QTest::newRow("2.5 mm") << 2.5 << true << QPointF(3.74, 3.76) << QPointF(2.5, 5);
        QTest::newRow("0.5 mm negative") << 0.5 << true << QPointF(-1.3, 0.26) << QPointF(-1.5, 0.5);
        QTest::newRow("off") << 1.0 << false << QPointF(12.49, 3.5) << QPointF(12.49, 3.5);
    }

    void snapRoundsToTheGrid()
    {
        QFETCH(double, grid);
        QFETCH(bool, on);
        QFETCH(QPointF, point);
        QFETCH(QPointF, expected);
        ReportDesigner& d = openSample();
        // The grid starts at 1 mm.
        QCOMPARE(d.gridSize(), 1.0);
        d.setGridSize(grid);
        d.setSnapToGrid(on);
        QCOMPARE(d.snap(point), expected);
    }

    // --- the mouse

    void mouseDrag_data()
    {
        // what picks the part dragged: move drags the title body, resize its bottom-right handle
        // and band the header's bottom edge. geometry is the title afterwards and height is the
        // header band's height.
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("grid");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<QPointF>("dragMm");
        QTest::addColumn<QRectF>("geometry"); // of the header's title
        QTest::addColumn<double>("height"); // of the header band

        const QRectF title(10, 5, 60, 6);
        // The title at (10, 5) moved by (7.3, 2.2) reaches (17.3, 7.2). A 1 mm grid rounds that to
        // (17, 7) and a 2.5 mm grid to (17.5, 7.5); unsnapped, it stays near (17.3, 7.2).
        QTest::newRow("move, 1 mm grid") << "move" << 1.0 << true << QPointF(7.3, 2.2) << QRectF(17, 7, 60, 6) << 30.0;
        QTest::newRow("move back and up")
            << "move" << 1.0 << true << QPointF(-4.2, -3.1) << QRectF(6, 2, 60, 6) << 30.0;
        QTest::newRow("move, 2.5 mm grid")
            << "move" << 2.5 << true << QPointF(7.3, 2.2) << QRectF(17.5, 7.5, 60, 6) << 30.0;
        QTest::newRow("move, no snapping")
            << "move" << 1.0 << false << QPointF(7.3, 2.2) << QRectF(17.3, 7.2, 60, 6) << 30.0;
        // The handle sits at (70, 11). Moved by (5.2, 3.9) it reaches (75.2, 14.9), which snaps to
        // (75, 15) for a size of 65 by 10. On 2.5 mm, moved by (-9.1, 1.1), it reaches (60.9,
        // 12.1), which snaps to (60, 12.5) for 50 by 7.5.
        QTest::newRow("resize bottom right")
            << "resize" << 1.0 << true << QPointF(5.2, 3.9) << QRectF(10, 5, 65, 10) << 30.0;
        QTest::newRow("resize, 2.5 mm grid")
            << "resize" << 2.5 << true << QPointF(-9.1, 1.1) << QRectF(10, 5, 50, 7.5) << 30.0;
        // The header's bottom at 30 moved 7.4 down gives 37.4, which snaps to 37. Moved 6.1 up on
        // 2.5 mm it gives 23.9, which snaps to 25.
        QTest::newRow("band taller") << "band" << 1.0 << true << QPointF(0, 7.4) << title << 37.0;
        QTest::newRow("band lower, 2.5 mm grid") << "band" << 2.5 << true << QPointF(0, -6.1) << title << 25.0;
    }

    void mouseDrag()
    {
        QFETCH(QString, what);
        QFETCH(double, grid);
        QFETCH(bool, snap);
        QFETCH(QPointF, dragMm);
        QFETCH(QRectF, geometry);
        QFETCH(double, height);
        ReportDesigner& d = openSample();
        // Doubling the zoom spreads each millimetre over more pixels, so fractional offsets
        // survive the conversion to mouse positions.
        d.setZoom(2.0);
        d.setGridSize(grid);
        d.setSnapToGrid(snap);
        d.selectObject(0, 0);
        const ReportTemplate before = d.document();

        // bandOrigin is the scene point of the band's top-left, so band-relative millimetres are
        // added to it. (30, 8) is inside the title's 10..70 by 5..11, (70, 11) is its bottom-right
        // corner, and x 150 on the header's bottom edge is clear of both header objects.
        const QPointF origin = d.bandOrigin(0);
        QPointF start;
        if (what == u"move")
            start = origin + QPointF(30, 8); // inside the title
        else if (what == u"resize")
            start = origin + QPointF(70, 11); // its bottom-right handle
        else
            start = QPointF(origin.x() + 150, d.bandSceneRect(0).bottom());
        // A false result means an end fell outside the viewport, and the row fails here.
        QVERIFY(drag(start, start + dragMm));

        // Half a screen pixel is all an unsnapped drag may differ by.
        const double pixel = 1.0 / d.canvas()->pixelsPerMm();
        const QRectF g = object(0, 0).geometry;
        QVERIFY2(std::abs(g.x() - geometry.x()) <= pixel && std::abs(g.y() - geometry.y()) <= pixel
                && std::abs(g.width() - geometry.width()) <= pixel && std::abs(g.height() - geometry.height()) <= pixel,
            qPrintable(QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
        // Snapped results must match exactly; unsnapped ones need only be within the pixel
        // tolerance above.
        if (snap)
            QCOMPARE(g, geometry);
        QCOMPARE(d.document().bands[0].heightMm, height);
        // Everything else stays, and the whole drag is one undo step.
        QCOMPARE(d.document().bands[0].objects[1], before.bands[0].objects[1]);
        QCOMPARE(d.document().bands[1], before.bands[1]);
        QCOMPARE(d.undoStack()->count(), 1);
        // A single undo restores the whole document, band height included.
        d.undoStack()->undo();
        QCOMPARE(d.document(), before);
    }

    void clickAndRubberBandSelect()
    {
        ReportDesigner& d = openSample();
        d.setZoom(2.0);
        // The frame from (2, 2) to (75, 13) encloses the title's 10..70 by 5..11 and stays above
        // the line at 20, so only the title is picked. The shift-clicks then hit the line at (50,
        // 20) and the title at (30, 8).
        const QPointF header = d.bandOrigin(0);
        // A frame drawn over the title only.
        QVERIFY(drag(header + QPointF(2, 2), header + QPointF(75, 13)));
        QCOMPARE(d.selectedObjects(), (QList<ObjectRef> { { 0, 0 } }));
        QCOMPARE(d.currentBand(), 0);
        // Shift-click adds the line, shift-click on the title takes it out again.
        click(header + QPointF(50, 20), Qt::ShiftModifier);
        QCOMPARE(d.selectedObjects(), (QList<ObjectRef> { { 0, 0 }, { 0, 1 } }));
        click(header + QPointF(30, 8), Qt::ShiftModifier);
        QCOMPARE(d.selectedObjects(), (QList<ObjectRef> { { 0, 1 } }));
        // A plain click on an object of another band selects just that one.
        click(d.bandOrigin(1) + QPointF(160, 3));
        // (160, 3) in the detail band lies on the amount, which spans 150..190.
        QCOMPARE(d.selectedObjects(), (QList<ObjectRef> { { 1, 1 } }));
        // A click on the band's empty area selects the band.
        click(d.bandOrigin(2) + QPointF(20, 5));
        // (20, 5) in the footer misses its only object, which starts at x 140.
        QVERIFY(d.selectedObjects().isEmpty());
        QCOMPARE(d.currentBand(), 2);
        // The band height edit follows the band selection.
        QCOMPARE(widget<QLineEdit>(QStringLiteral("bandHeight"))->text(), QStringLiteral("10"));
        // Selecting objects or bands pushes no undo step.
        QCOMPARE(d.undoStack()->count(), 0);
    }

    void insertToolPlacesObjects_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("type");
        QTest::addColumn<QRectF>("geometry");

        // The rectangle dragged from (95.2, 10.1) to (120.3, 24.2) snaps to (95, 10) and (120,
        // 24), giving 25 by 14.
        QTest::newRow("rectangle dragged") << "toolRect" << QPointF(95.2, 10.1) << QPointF(120.3, 24.2)
                                           << int(ObjectType::Rect) << QRectF(95, 10, 25, 14);
        // A line dragged upwards keeps its direction: the expected rect runs from (100, 25) to
        // (130, 15), so its height is -10.
        QTest::newRow("line dragged upwards") << "toolLine" << QPointF(100, 25) << QPointF(130, 15)
                                              << int(ObjectType::Line) << QRectF(QPointF(100, 25), QPointF(130, 15));
        // A click without a drag places a text at the snapped point (120, 12), with a size of 30
        // by 5.
        QTest::newRow("text clicked") << "toolText" << QPointF(120.4, 12.3) << QPointF(120.4, 12.3)
                                      << int(ObjectType::Text) << QRectF(120, 12, 30, 5);
    }

    void insertToolPlacesObjects()
    {
        QFETCH(QString, tool);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(int, type);
        QFETCH(QRectF, geometry);
        ReportDesigner& d = openSample();
        d.setZoom(2.0);
        // Triggering the tool action arms the insert tool for the next press on the canvas.
        widget<QAction>(tool)->trigger();
        QVERIFY(d.insertTool());
        const QPointF origin = d.bandOrigin(0);
        // Equal points mean a click and different ones a drag.
        if (from == to)
            click(origin + from);
        else
            QVERIFY(drag(origin + from, origin + to));
        QCOMPARE(d.document().bands[0].objects.size(), 3);
        const ReportObject& o = object(0, 2);
        QCOMPARE(int(o.type), type);
        QCOMPARE(o.geometry, geometry);
        // The new object is given a generated name.
        QVERIFY(!o.name.isEmpty());
        QCOMPARE(d.selectedObjects(), (QList<ObjectRef> { { 0, 2 } }));
        // Placing the object disarms the tool.
        QVERIFY(!d.insertTool()); // one object per choice of the tool
        QCOMPARE(d.undoStack()->count(), 1);
    }

    void arrowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<double>("grid");
        QTest::addColumn<QRectF>("expected");

        // A plain arrow moves by one grid step, and Ctrl moves by 0.1 mm whatever the grid. Shift
        // changes the size instead: right adds a step to the width and up takes one from the
        // height.
        QTest::newRow("right") << int(Qt::Key_Right) << 0 << 1.0 << QRectF(11, 5, 60, 6);
        QTest::newRow("down, 2.5 mm grid") << int(Qt::Key_Down) << 0 << 2.5 << QRectF(10, 7.5, 60, 6);
        QTest::newRow("ctrl left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << 1.0 << QRectF(9.9, 5, 60, 6);
        QTest::newRow("ctrl up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << 2.5 << QRectF(10, 4.9, 60, 6);
        QTest::newRow("shift right widens")
            << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 1.0 << QRectF(10, 5, 61, 6);
        QTest::newRow("shift up lowers") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << 1.0 << QRectF(10, 5, 60, 5);
    }

    void arrowKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(double, grid);
        QFETCH(QRectF, expected);
        ReportDesigner& d = openSample();
        d.setGridSize(grid);
        d.selectObject(0, 0);
        // The key goes to the canvas, which needs focus to act on it.
        d.canvas()->setFocus();
        QTest::keyClick(d.canvas(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(object(0, 0).geometry, expected);
        // Each key press is one undo step.
        QCOMPARE(d.undoStack()->count(), 1);
    }

    void deleteKeyRemovesSelection()
    {
        ReportDesigner& d = openSample();
        // Selects the detail's item and then adds the header's line, so the selection spans two
        // bands.
        d.selectObject(1, 0);
        d.selectObject(0, 1, true);
        QTest::keyClick(d.canvas(), Qt::Key_Delete);
        QCOMPARE(d.document().bands[0].objects.size(), 1);
        QCOMPARE(d.document().bands[1].objects.size(), 1);
        // After deletion the remaining object of each band moves to index 0, and both removals
        // form a single undo step.
        QCOMPARE(object(0, 0).name, QStringLiteral("Unvan"));
        QCOMPARE(object(1, 0).name, QStringLiteral("Tutar"));
        QVERIFY(d.selectedObjects().isEmpty());
        QCOMPARE(d.undoStack()->count(), 1);
    }

    // --- undo and redo

    void undoRedo_data()
    {
        // Each row is one change applied to a fresh sample designer.
        QTest::addColumn<Change>("change");

        QTest::newRow("typed geometry") << Change(
            [](ReportDesigner& d, TestReportDesigner&) { d.setObjectGeometry(0, 0, QRectF(1, 2, 3, 4)); });
        // Moves two objects from different bands in a single call.
        QTest::newRow("move of two bands' objects") << Change([](ReportDesigner& d, TestReportDesigner&) {
            d.selectObject(0, 0);
            d.selectObject(1, 1, true);
            d.moveSelection(QPointF(2.5, -1));
        });
        QTest::newRow("bold") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectObject(0, 0);
            t.widget<QAbstractButton>(QStringLiteral("fontBold"))->click();
        });
        // Keys typed into the text panel append to the end of the footer's text.
        QTest::newRow("text typed in the panel") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectObject(2, 0);
            auto* text = t.widget<QPlainTextEdit>(QStringLiteral("editText"));
            text->moveCursor(QTextCursor::End);
            QTest::keyClicks(text, QStringLiteral(" - [DATE]"));
        });
        // Index 2 of the horizontal alignment combo, applied to the detail's item.
        QTest::newRow("alignment") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectObject(1, 0);
            t.widget<QComboBox>(QStringLiteral("alignH"))->setCurrentIndex(2);
        });
        QTest::newRow("frame side") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectObject(1, 0);
            t.widget<QCheckBox>(QStringLiteral("frameBottom"))->click();
        });
        // Index 0 of the format kind combo, applied to the amount, whose format kind starts as
        // Number.
        QTest::newRow("format kind") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectObject(1, 1);
            t.widget<QComboBox>(QStringLiteral("formatKind"))->setCurrentIndex(0);
        });
        QTest::newRow("line width") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectObject(0, 1);
            t.typeInto(t.widget<QLineEdit>(QStringLiteral("lineWidth")), QStringLiteral("0,5"));
        });
        QTest::newRow("add object") << Change(
            [](ReportDesigner& d, TestReportDesigner&) { d.addObject(ObjectType::Rect, 1, QRectF(5, 1, 20, 4)); });
        QTest::newRow("delete objects") << Change([](ReportDesigner& d, TestReportDesigner&) {
            d.selectObject(0, 0);
            d.selectObject(2, 0, true);
            d.deleteSelection();
        });
        QTest::newRow("add band") << Change(
            [](ReportDesigner& d, TestReportDesigner&) { d.addBand(BandType::Summary); });
        // Removing the detail band takes its two objects with it.
        QTest::newRow("remove band with its objects")
            << Change([](ReportDesigner& d, TestReportDesigner&) { d.removeBand(1); });
        QTest::newRow("band height") << Change(
            [](ReportDesigner& d, TestReportDesigner&) { d.setBandHeight(0, 42.5); });
        QTest::newRow("band height typed") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectBand(1);
            t.typeInto(t.widget<QLineEdit>(QStringLiteral("bandHeight")), QStringLiteral("7,5"));
        });
        // Switches the detail band to FRU, found by the combo's item data.
        QTest::newRow("band data set") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectBand(1);
            auto* combo = t.widget<QComboBox>(QStringLiteral("bandDataSet"));
            combo->setCurrentIndex(combo->findData(QStringLiteral("FRU")));
        });
        QTest::newRow("page footer not on the first page") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.selectBand(2);
            t.widget<QCheckBox>(QStringLiteral("onFirstPage"))->click();
        });
        QTest::newRow("page setup") << Change([](ReportDesigner& d, TestReportDesigner&) {
            PageSetup p;
            p.widthMm = 297;
            p.heightMm = 210;
            p.leftMm = 5;
            d.setPageSetup(p);
        });
        // Adds FRU's ADRES column to the header at (3, 12).
        QTest::newRow("field") << Change([](ReportDesigner& d, TestReportDesigner&) {
            d.addField(QStringLiteral("FRU"), QStringLiteral("ADRES"), 0, QPointF(3, 12));
        });
        // The picture is read from a PNG written into the temporary folder.
        QTest::newRow("picture") << Change([](ReportDesigner& d, TestReportDesigner& t) {
            d.addPicture(0, QPointF(150, 2), t.writeImage(QStringLiteral("logo.png"), testImage(40, 20)));
        });
    }

    void undoRedo()
    {
        QFETCH(Change, change);
        ReportDesigner& d = openSample();
        const ReportTemplate before = d.document();
        change(d, *this);
        const ReportTemplate after = d.document();
        // Every row must change the document, produce exactly one undo step and mark the designer
        // modified.
        QVERIFY(after != before);
        QCOMPARE(d.undoStack()->count(), 1);
        QVERIFY(d.isModified());
        // Through the designer's own commands, as the tool bar and Ctrl+Z reach them.
        auto* undo = widget<QAction>(QStringLiteral("actionUndo"));
        auto* redo = widget<QAction>(QStringLiteral("actionRedo"));
        // The actions are triggered instead of the stack, so their enabled states are checked
        // along the way.
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        undo->trigger();
        QCOMPARE(d.document(), before);
        // Undoing back to the opening state counts as unmodified.
        QVERIFY(!d.isModified());
        QVERIFY(!undo->isEnabled());
        redo->trigger();
        QCOMPARE(d.document(), after);
        // The report itself changes only when saved.
        QCOMPARE(m_report->definition(), sampleTemplate());
    }

    void refusedChangesPushNothing()
    {
        ReportDesigner& d = openSample();
        // A second FRA detail band is refused with -1.
        QCOMPARE(d.addBand(BandType::Detail, QStringLiteral("FRA")), -1); // already there
        // A height of 0 and one taller than the printable page are refused, and so are band 7 and
        // band 3, both out of range with three bands.
        QVERIFY(!d.setBandHeight(0, 0));
        QVERIFY(!d.setBandHeight(0, 400)); // higher than the printable page
        QVERIFY(!d.setBandHeight(7, 10));
        QVERIFY(!d.removeBand(3));
        PageSetup tooNarrow;
        // 150 + 100 mm of margins leaves no room on the default 210 mm page.
        tooNarrow.leftMm = 150;
        tooNarrow.rightMm = 100;
        QVERIFY(!d.setPageSetup(tooNarrow));
        QVERIFY(!d.moveSelection(QPointF(1, 1))); // nothing selected
        QVERIFY(!d.deleteSelection());
        QCOMPARE(d.undoStack()->count(), 0);
        QCOMPARE(d.document(), sampleTemplate());
        // A refused typed height goes back to the band's own.
        d.selectBand(0);
        auto* height = widget<QLineEdit>(QStringLiteral("bandHeight"));
        typeInto(height, QStringLiteral("0"));
        // The edit goes back to 30, the header's own height.
        QCOMPARE(height->text(), QStringLiteral("30"));
        QCOMPARE(d.undoStack()->count(), 0);
    }

    // --- bands

    void bandsKeepPrintOrder()
    {
        ReportDesigner& d = open(ReportTemplate(), QString());
        // Bands are inserted by type, not appended. The footer lands at 0, the FRA detail before
        // it at 0 and the page header before that at 0. The summary goes between detail and footer
        // at 2, giving page header, detail, summary, page footer.
        QCOMPARE(d.addBand(BandType::PageFooter), 0);
        QCOMPARE(d.addBand(BandType::Detail, QStringLiteral("FRA")), 0);
        QCOMPARE(d.addBand(BandType::PageHeader), 0);
        QCOMPARE(d.addBand(BandType::Summary), 2);
        // A detail band without a data set is refused.
        QCOMPARE(d.addBand(BandType::Detail), -1);
        QList<BandType> types;
        for (const Band& b : d.document().bands)
            types << b.type;
        QCOMPARE(types,
            (QList<BandType> { BandType::PageHeader, BandType::Detail, BandType::Summary, BandType::PageFooter }));
        QCOMPARE(d.document().bands[1].dataSet, QStringLiteral("FRA"));
        // The last band added, the summary at 2, becomes the current band.
        QCOMPARE(d.currentBand(), 2);
        QCOMPARE(d.undoStack()->count(), 4);
    }

    void detailBandAsksItsDataSet_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("messages");

        // result is what the dialog returns, answer is the text put into it, added says whether a
        // detail band appears and messages is how many messages are shown.
        QTest::newRow("answered") << int(QDialog::Accepted) << "FRA" << true << 0;
        QTest::newRow("cancelled") << int(QDialog::Rejected) << "FRA" << false << 0;
        // An answer of only spaces counts as empty and is reported with one message.
        QTest::newRow("left empty") << int(QDialog::Accepted) << "  " << false << 1;
    }

    void detailBandAsksItsDataSet()
    {
        QFETCH(int, result);
        QFETCH(QString, answer);
        QFETCH(bool, added);
        QFETCH(int, messages);
        ReportTemplate t = sampleTemplate();
        // Without the detail only header and page footer remain, so a new detail goes between them
        // at index 1.
        t.bands.removeAt(1);
        ReportDesigner& d = open(t, reportFile());
        QStringList offered;
        m_dialogRunner = [&](QDialog* dialog) {
            // Any dialog other than an input dialog is rejected.
            auto* ask = qobject_cast<QInputDialog*>(dialog);
            if (!ask)
                return int(QDialog::Rejected);
            offered = ask->comboBoxItems();
            ask->setTextValue(answer);
            return result;
        };
        QCOMPARE(d.addBandAsked(BandType::Detail) >= 0, added);
        QCOMPARE(m_dialogs, QStringList { QStringLiteral("DataSetDialog") });
        // The offered list is the bound data sets in binding order.
        QCOMPARE(offered, (QStringList { QStringLiteral("FRU"), QStringLiteral("FRA") }));
        QCOMPARE(d.document().bands.size(), added ? 3 : 2);
        if (added) {
            QCOMPARE(d.document().bands[1].type, BandType::Detail);
            QCOMPARE(d.document().bands[1].dataSet, QStringLiteral("FRA"));
        }
        QCOMPARE(m_messages.size(), messages);
        // Bands without data are added without a question.
        m_dialogs.clear();
        // The summary goes after any detail: at index 2 when one was added, and at 1 otherwise.
        QCOMPARE(d.addBandAsked(BandType::Summary), added ? 2 : 1);
        QVERIFY(m_dialogs.isEmpty());
    }

    // --- fields from the data tree

    void fieldDrop_data()
    {
        QTest::addColumn<int>("band");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<double>("grid");
        QTest::addColumn<QPointF>("expected");

        // Drop points snap to the grid: (23.4, 11.7) gives (23, 12) on 1 mm and (25, 10) on 5 mm.
        QTest::newRow("header") << 0 << QPointF(23.4, 11.7) << 1.0 << QPointF(23, 12);
        QTest::newRow("header, 5 mm grid") << 0 << QPointF(23.4, 11.7) << 5.0 << QPointF(25, 10);
        QTest::newRow("detail") << 1 << QPointF(41.2, 0.4) << 1.0 << QPointF(41, 0);
        // On 0.5 mm, 3.3/0.5 = 6.6 rounds to 7, giving 3.5, and 4.6/0.5 = 9.2 rounds to 9, giving
        // 4.5.
        QTest::newRow("page footer") << 2 << QPointF(3.3, 4.6) << 0.5 << QPointF(3.5, 4.5);
    }

    void fieldDrop()
    {
        QFETCH(int, band);
        QFETCH(QPointF, at);
        QFETCH(double, grid);
        QFETCH(QPointF, expected);
        ReportDesigner& d = openSample();
        // A larger zoom places the drop point more finely in pixels.
        d.setZoom(3.0);
        d.setGridSize(grid);
        const int before = int(d.document().bands[band].objects.size());
        QVERIFY(dropExpression(QStringLiteral("[FRU.\"UNVANI\"]"), d.bandOrigin(band) + at));
        QCOMPARE(d.document().bands[band].objects.size(), before + 1);
        const ReportObject& o = object(band, before);
        QCOMPARE(o.type, ObjectType::Text);
        QCOMPARE(o.text, QStringLiteral("[FRU.\"UNVANI\"]"));
        QCOMPARE(o.geometry.topLeft(), expected);
        // The field's height must fit the band, including the 6 mm detail band.
        QVERIFY(o.geometry.height() > 0 && o.geometry.height() <= d.document().bands[band].heightMm);
        QCOMPARE(d.selectedObjects(), (QList<ObjectRef> { { band, before } }));
        QCOMPARE(d.undoStack()->count(), 1);
    }

    void dropOutsideBandsIsRefused()
    {
        ReportDesigner& d = openSample();
        d.setZoom(3.0);
        // On the header's caption strip, and below the last band.
        QVERIFY(!dropExpression(QStringLiteral("[FRU.\"UNVANI\"]"), d.bandOrigin(0) - QPointF(0, 2.5)));
        QVERIFY(!dropExpression(
            QStringLiteral("[PAGE]"), QPointF(d.bandOrigin(2).x() + 10, d.bandSceneRect(2).bottom() + 20)));
        // Both points lie outside every band's area, so both drops are refused and neither the
        // document nor the undo stack changes.
        QCOMPARE(d.document(), sampleTemplate());
        QCOMPARE(d.undoStack()->count(), 0);
    }

    void doubleClickedFieldGoesToTheCurrentBand()
    {
        ReportDesigner& d = openSample();
        DataTree* tree = d.dataTree();
        // Sends the click, double click and release a real double click produces, at the centre of
        // the item's row.
        auto doubleClick = [tree](const QString& expression) {
            QTreeWidgetItem* item = tree->findExpression(expression);
            tree->scrollToItem(item);
            // What a real double click delivers: a click, then the double click event and its release.
            const QPoint at = tree->visualItemRect(item).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
        };
        // No band chosen yet: the user is told so.
        doubleClick(QStringLiteral("[Fatura_Yazi]"));
        // One message tells the user that no band is chosen, and nothing is added.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(d.undoStack()->count(), 0);

        // With the footer as current band, the field lands at its top-left (0, 0) as the footer's
        // second object.
        d.selectBand(2);
        doubleClick(QStringLiteral("[Fatura_Yazi]"));
        QCOMPARE(d.document().bands[2].objects.size(), 2);
        QCOMPARE(object(2, 1).text, QStringLiteral("[Fatura_Yazi]"));
        QCOMPARE(object(2, 1).geometry.topLeft(), QPointF(0, 0));
    }

    // --- pictures

    void picture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QSizeF>("size");

        // Expected sizes are pixels over 3.78 dots per millimetre: 40 / 3.78 is about 10.58 mm and
        // 20 / 3.78 about 5.29 mm.
        QTest::newRow("png") << "logo.png" << true << QSizeF(40 / 3.78, 20 / 3.78);
        QTest::newRow("jpeg") << "logo.jpg" << true << QSizeF(40 / 3.78, 20 / 3.78);
        // A .png name holding plain text cannot be read as an image and gives one error message.
        // An empty answer means the chooser was cancelled, and nothing is shown.
        QTest::newRow("not a picture") << "bozuk.png" << false << QSizeF();
        QTest::newRow("cancelled") << "" << false << QSizeF();
    }

    void picture()
    {
        QFETCH(QString, file);
        QFETCH(bool, added);
        QFETCH(QSizeF, size);
        ReportDesigner& d = openSample();
        if (file == u"bozuk.png") {
            QFile f(m_dir->filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("resim degil");
            m_fileAnswer = f.fileName();
        } else if (!file.isEmpty()) {
            m_fileAnswer = writeImage(file, testImage(40, 20));
        }
        // Asks for a file through the file service and places the picture at (120, 3) in the
        // header. It returns the new object's index, or a negative value when nothing was added.
        const int index = d.addPictureAsked(0, QPointF(120, 3));
        QCOMPARE(m_fileRequests.size(), 1);
        // The request is for opening a file, and it offers both PNG and JPEG.
        QVERIFY(!m_fileRequests[0].save);
        QVERIFY(m_fileRequests[0].filter.contains(QStringLiteral("*.png")));
        QVERIFY(m_fileRequests[0].filter.contains(QStringLiteral("*.jpg")));
        QCOMPARE(index >= 0, added);
        if (!added) {
            QCOMPARE(d.document(), sampleTemplate());
            QCOMPARE(m_messages.size(), file == u"bozuk.png" ? 1 : 0);
            if (!m_messages.isEmpty())
                QCOMPARE(m_messages[0].icon, MessageService::Icon::Error);
            return;
        }
        const ReportObject& o = object(0, index);
        QCOMPARE(o.type, ObjectType::Picture);
        QCOMPARE(o.geometry.topLeft(), QPointF(120, 3));
        // JPEG keeps the resolution in whole dots per inch.
        QVERIFY(std::abs(o.geometry.width() - size.width()) < 0.005);
        // 3780 dots per metre is about 96.01 dpi. Stored as 96 dpi, it reads back as about 3.7795
        // dots per mm, so 40 pixels come out as about 10.583 mm instead of 10.582, inside the
        // 0.005 tolerance.
        QVERIFY(std::abs(o.geometry.height() - size.height()) < 0.005);
        // Kept as PNG whatever it was read from.
        QVERIFY(o.picture.startsWith("\x89PNG"));
        // The stored bytes start with the PNG signature and decode back to the original 40 by 20
        // pixels.
        QCOMPARE(QImage::fromData(o.picture).size(), QSize(40, 20));
    }

    // --- saving

    void saveWritesWhatLoadReadsBack()
    {
        ReportDesigner& d = openSample();
        // Adds a picture, a field and formatting, so the round trip covers more than plain text
        // objects.
        d.addPicture(0, QPointF(150, 2), writeImage(QStringLiteral("logo.png"), testImage(30, 30)));
        d.addField(QStringLiteral("FRA"), QStringLiteral("MIKTAR"), 1, QPointF(85, 0));
        // Index 2 is the MIKTAR field just added after the item and the amount.
        d.selectObject(1, 2);
        // editSelection applies the function to the selection, with the given label.
        d.editSelection(QStringLiteral("Biçim"), [](ReportObject& o) {
            o.formatKind = FormatKind::Number;
            o.format = QStringLiteral("#,##0.000");
            o.alignment = Qt::AlignRight | Qt::AlignBottom;
            o.frame.left = true;
            o.fill = QColor(0xee, 0xee, 0xee);
        });
        d.setBandHeight(0, 32.5);
        QVERIFY(d.isModified());
        // Ctrl+S, as the user saves.
        widget<QAction>(QStringLiteral("actionSave"))->trigger();
        // Saving to the known file name raises no message and no file request.
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_fileRequests.isEmpty());
        QVERIFY(!d.isModified());
        // The saved file loads back equal to the document, and the report takes the definition and
        // keeps its file name.
        QCOMPARE(ReportTemplate::load(reportFile()), d.document());
        QCOMPARE(m_report->definition(), d.document());
        QCOMPARE(m_report->fileName(), reportFile());
        QCOMPARE(d.windowTitle(), QStringLiteral("Rapor Tasarımı - fatura.fr3 - Korvan Velunta"));
        // Saving again writes the same bytes.
        QFile first(reportFile());
        // A second save producing the same bytes shows that the written output depends only on the
        // document.
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray bytes = first.readAll();
        first.close();
        QVERIFY(d.save());
        QFile second(reportFile());
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), bytes);
    }

    void saveWithoutFileNameAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");

        // A name chosen without a suffix gets .fr3 added; an empty answer cancels the save.
        QTest::newRow("chosen") << "yeni.fr3"
                                << "yeni.fr3";
        QTest::newRow("chosen without suffix") << "yeni"
                                               << "yeni.fr3";
        QTest::newRow("cancelled") << ""
                                   << "";
    }

    void saveWithoutFileNameAsks()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        ReportDesigner& d = open(ReportTemplate(), QString());
        // A header with a field, so there is something to save.
        d.addBand(BandType::Header, QStringLiteral("FRU"));
        d.addField(QStringLiteral("FRU"), QStringLiteral("UNVANI"), 0, QPointF(10, 10));
        // An empty m_fileAnswer acts as a cancelled chooser.
        m_fileAnswer = answer.isEmpty() ? QString() : reportsDir() + QLatin1Char('/') + answer;

        QCOMPARE(d.save(), !written.isEmpty());
        QCOMPARE(m_fileRequests.size(), 1);
        QVERIFY(m_fileRequests[0].save);
        // The save request offers only .fr3 files, with fr3 as the default suffix.
        QCOMPARE(m_fileRequests[0].filter, QStringLiteral("Rapor (*.fr3)"));
        QCOMPARE(m_fileRequests[0].defaultSuffix, QStringLiteral("fr3"));
        QVERIFY(m_messages.isEmpty());
        if (written.isEmpty()) {
            // On cancel nothing is written, and the report, the title and the modified flag all
            // stay as they were.
            QVERIFY(QDir(reportsDir()).isEmpty());
            QVERIFY(m_report->fileName().isEmpty());
            QVERIFY(m_report->definition().isEmpty());
            QVERIFY(d.isModified());
            QCOMPARE(d.windowTitle(), QStringLiteral("Rapor Tasarımı - Yeni Rapor - Korvan Velunta"));
            return;
        }
        const QString path = reportsDir() + QLatin1Char('/') + written;
        // Exactly one file, under the chosen name, exists in the reports folder.
        QCOMPARE(QDir(reportsDir()).entryList(QDir::Files), QStringList { written });
        QCOMPARE(m_report->fileName(), path);
        QCOMPARE(ReportTemplate::load(path), d.document());
        QCOMPARE(m_report->definition(), d.document());
        QVERIFY(!d.isModified());
        QCOMPARE(d.windowTitle(), QStringLiteral("Rapor Tasarımı - ") + written + QStringLiteral(" - Korvan Velunta"));
        // From now on Save writes there without asking.
        d.setBandHeight(0, 20);
        // The chosen path became the file name, so this save writes there and the request count
        // stays at 1.
        QVERIFY(d.save());
        QCOMPARE(m_fileRequests.size(), 1);
        QCOMPARE(ReportTemplate::load(path).bands[0].heightMm, 20.0);
    }

    void saveErrorIsShownAndChangesStay()
    {
        // The folder yok is never created, so writing into it fails.
        const QString missing = m_dir->filePath(QStringLiteral("yok/fatura.fr3"));
        ReportDesigner& d = open(sampleTemplate(), missing);
        d.setBandHeight(0, 20);
        QVERIFY(!d.save());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].icon, MessageService::Icon::Error);
        // The message names the path, the work stays unsaved and the report keeps its old
        // definition.
        QVERIFY(m_messages[0].text.contains(missing));
        QVERIFY(d.isModified());
        QCOMPARE(m_report->definition(), sampleTemplate());
        QVERIFY(!QFile::exists(missing));
    }

    void saveAsWritesANewFile()
    {
        ReportDesigner& d = openSample();
        // Save as writes the current document to the chosen path and points the report at it.
        m_fileAnswer = reportsDir() + QStringLiteral("/kopya.fr3");
        QVERIFY(d.saveAs());
        QCOMPARE(m_fileRequests.size(), 1);
        // The chooser starts at the current file's path.
        QCOMPARE(m_fileRequests[0].directory, reportFile());
        QCOMPARE(m_report->fileName(), m_fileAnswer);
        QCOMPARE(ReportTemplate::load(m_fileAnswer), sampleTemplate());
        // The sample's own file name was never written, since the document was saved only under
        // the new name.
        QVERIFY(!QFile::exists(reportFile()));
    }

    // --- closing

    void closeWithChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("result");

        // answer is the reply to the save question, open says whether the window stays, saved
        // whether the report file exists and result the dialog result, with -1 meaning it is not
        // checked.
        QTest::newRow("yes saves and closes")
            << int(MessageService::Answer::Yes) << false << true << int(QDialog::Accepted);
        QTest::newRow("no closes without saving")
            << int(MessageService::Answer::No) << false << false << int(QDialog::Rejected);
        QTest::newRow("cancel stays") << int(MessageService::Answer::Cancel) << true << false << -1;
    }

    void closeWithChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(bool, saved);
        QFETCH(int, result);
        ReportDesigner& d = openSample();
        d.setBandHeight(0, 20);
        // The single queued answer replies to the save question that close raises.
        m_answers = { MessageService::Answer(answer) };
        d.close();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("Değişiklikler kaydedilsin mi?"));
        QCOMPARE(m_messages[0].buttons, MessageService::Buttons::YesNoCancel);
        // Yes saves and then accepts, No closes as rejected without writing, and Cancel keeps the
        // window open with the change.
        QCOMPARE(d.isVisible(), open);
        QCOMPARE(QFile::exists(reportFile()), saved);
        if (result >= 0)
            QCOMPARE(d.result(), result);
        if (open)
            QCOMPARE(d.document().bands[0].heightMm, 20.0); // the work is still there
    }

    void closeWithoutChangesDoesNotAsk()
    {
        ReportDesigner& d = openSample();
        // One change undone returns to the clean state, so close asks nothing and the dialog ends
        // rejected.
        d.setBandHeight(0, 20);
        d.undoStack()->undo(); // back where it was saved
        d.close();
        QVERIFY(m_messages.isEmpty());
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // --- page setup and printer offset

    void pageSetupDialog_data()
    {
        // Each row types six values into the dialog; changed says whether the page setup is
        // applied.
        QTest::addColumn<QStringList>("typed"); // width, height, left, top, right, bottom
        QTest::addColumn<bool>("changed");

        QTest::newRow("landscape") << QStringList { "297", "210", "15,5", "10", "10", "12" } << true;
        // 150 + 100 mm of margins exceed the 210 mm width, and uzun in the height field is not a
        // number. Each gives one warning and no change.
        QTest::newRow("margins wider than paper") << QStringList { "210", "297", "150", "10", "100", "10" } << false;
        QTest::newRow("not a number") << QStringList { "210", "uzun", "10", "10", "10", "10" } << false;
    }

    void pageSetupDialog()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, changed);
        ReportDesigner& d = openSample();
        // Object names of the six line edits, in the order of the typed columns.
        const QStringList names { "pageWidth", "pageHeight", "marginLeft", "marginTop", "marginRight", "marginBottom" };
        QStringList shown;
        m_dialogRunner = [&](QDialog* dialog) {
            // Records what each edit showed on opening, then types the row's value; a missing edit
            // rejects the dialog.
            for (int i = 0; i < names.size(); ++i) {
                auto* e = dialog->findChild<QLineEdit*>(names[i]);
                if (!e)
                    return int(QDialog::Rejected);
                shown << e->text();
                e->setText(typed[i]);
            }
            return int(QDialog::Accepted);
        };
        widget<QAction>(QStringLiteral("actionPageSetup"))->trigger();
        QCOMPARE(m_dialogs, QStringList { QStringLiteral("PageSetupDialog") });
        // The dialog opens with the current page: 210 by 297 with 10 mm margins.
        QCOMPARE(shown, (QStringList { "210", "297", "10", "10", "10", "10" }));
        if (!changed) {
            QCOMPARE(d.document(), sampleTemplate());
            QCOMPARE(m_messages.size(), 1);
            QCOMPARE(m_messages[0].icon, MessageService::Icon::Warning);
            return;
        }
        const PageSetup& p = d.document().page;
        QCOMPARE(p.widthMm, 297.0);
        QCOMPARE(p.heightMm, 210.0);
        QCOMPARE(p.leftMm, 15.5);
        QCOMPARE(p.bottomMm, 12.0);
        QCOMPARE(d.undoStack()->count(), 1);
        // The bands now start at the new left margin.
        QCOMPARE(d.bandOrigin(0).x(), 15.5);
    }

    void printerOffsetStored_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QPointF>("offset");

        // An empty name stands for the default printer; offsets may be negative and fractional.
        QTest::newRow("default printer") << "" << QPointF(1.5, -2.25);
        QTest::newRow("named printer") << "HP LaserJet 1020" << QPointF(-0.4, 3);
    }

    void printerOffsetStored()
    {
        QFETCH(QString, printer);
        QFETCH(QPointF, offset);
        ReportDesigner& d = openSample();
        QVERIFY(d.setPrinterOffset(printer, offset));
        QCOMPARE(PrinterOffsets::offset(printer), offset);
        // The offset is written to Ayarlar/Yazici.ini under the program folder set in init.
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("Ayarlar/Yazici.ini"))));
        QVERIFY(m_messages.isEmpty());
        // The template does not carry it.
        QCOMPARE(d.undoStack()->count(), 0);
    }

    void printerOffsetDialog()
    {
        ReportDesigner& d = openSample();
        // A placeholder, replaced by the combo's current item data when the dialog runs.
        QString printer = QStringLiteral("-");
        QStringList shown;
        m_dialogRunner = [&](QDialog* dialog) {
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("printerCombo"));
            auto* x = dialog->findChild<QLineEdit*>(QStringLiteral("offsetX"));
            auto* y = dialog->findChild<QLineEdit*>(QStringLiteral("offsetY"));
            // The dialog is rejected if its printer combo or either offset edit is missing, or if
            // the combo is empty.
            if (!combo || !x || !y || combo->count() == 0)
                return int(QDialog::Rejected);
            printer = combo->currentData().toString();
            shown << x->text() << y->text();
            // The values are typed with a comma, and the second opening shows them back as 2,5 and
            // -1,25.
            x->setText(QStringLiteral("2,5"));
            y->setText(QStringLiteral("-1,25"));
            return int(QDialog::Accepted);
        };
        // The dialog shows what is stored for the printer it opens with.
        QVERIFY(d.editPrinterOffset());
        QCOMPARE(shown, (QStringList { "0", "0" }));
        QCOMPARE(PrinterOffsets::offset(printer), QPointF(2.5, -1.25));
        shown.clear();
        QVERIFY(d.editPrinterOffset());
        QCOMPARE(shown, (QStringList { "2,5", "-1,25" }));
        QCOMPARE(m_dialogs.size(), 2);
        QVERIFY(m_messages.isEmpty());

        // A typed offset that is not a number stores nothing.
        m_dialogRunner = [&](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("offsetX"))->setText(QStringLiteral("iki"));
            return int(QDialog::Accepted);
        };
        // Returns false, shows one message and keeps the stored value.
        QVERIFY(!d.editPrinterOffset());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(PrinterOffsets::offset(printer), QPointF(2.5, -1.25));
    }

    void printerOffsetWriteErrorIsShown()
    {
        ReportDesigner& d = openSample();
        // A file where the settings folder should be.
        QFile blocker(m_dir->filePath(QStringLiteral("Ayarlar")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // With a file named Ayarlar in the way, the settings folder cannot be made. Setting the
        // offset fails with an error message, and the offset reads back as the null point.
        QVERIFY(!d.setPrinterOffset(QStringLiteral("HP"), QPointF(1, 1)));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].icon, MessageService::Icon::Error);
        QCOMPARE(PrinterOffsets::offset(QStringLiteral("HP")), QPointF());
    }

    // --- drawing

    void objectsAreDrawnAsPrinted()
    {
        ReportTemplate t = sampleTemplate();
        ReportObject box;
        box.type = ObjectType::Rect;
        // A filled rectangle with no outline, at 120..150 by 8..20 in the header; its centre is
        // (135, 14).
        box.geometry = QRectF(120, 8, 30, 12);
        box.fill = QColor(0x10, 0x20, 0xc0);
        box.lineWidthMm = 0;
        t.bands[0].objects.append(box);
        ReportDesigner& d = open(t, reportFile());
        d.setZoom(1.0);
        DesignerCanvas* c = d.canvas();
        const QPointF centre = d.bandOrigin(0) + QPointF(135, 14);
        c->centerOn(centre);
        // grab returns device pixels, so view coordinates are scaled by the device pixel ratio
        // before a pixel is read.
        const QImage shot = c->viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        auto pixel = [&](QPointF scene) { return shot.pixelColor((QPointF(toView(scene)) * ratio).toPoint()); };
        // At 3 mm inside the right paper edge and 25 mm into the header no object is drawn, while
        // 6 mm past the edge is background.
        QCOMPARE(pixel(centre), QColor(0x10, 0x20, 0xc0));
        // The paper is white where nothing is, the background around it is not.
        QCOMPARE(pixel(QPointF(d.document().page.widthMm - 3, d.bandOrigin(0).y() + 25)), QColor(Qt::white));
        QVERIFY(pixel(QPointF(d.document().page.widthMm + 6, d.bandOrigin(0).y() + 25)) != QColor(Qt::white));

        // A look at the whole window for a person checking the layout.
        const QString snapshot = qEnvironmentVariable("KORVAN_DESIGNER_SNAPSHOT");
        // Only when the environment variable names a file is a fresh designer shown, the title
        // selected and the window image saved there.
        if (!snapshot.isEmpty()) {
            ReportDesigner fresh(m_report.get());
            fresh.resize(1400, 950);
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            fresh.selectObject(0, 0);
            QVERIFY(fresh.grab().save(snapshot));
        }
    }
};

// QTEST_MAIN creates the application object the widget tests need and runs every private slot as a
// test, with init and cleanup around each.
QTEST_MAIN(TestReportDesigner)
#include "test_report_designer.moc"
