/*
 * Prepares a Report into pages and shows them one under the other in a scroll area, each page
 * rendered to an image only when painted at the current zoom. The dialog also offers printing,
 * page setup, export, zoom, page navigation and opening a designer. refresh() rebuilds everything
 * in a fixed order: prepare, apply the template's paper to the printer, show or hide the error,
 * clamp the current page, fit, relayout, scroll, update controls. m_zoom and m_fitMode hold the
 * zoom state. m_pageRects, rebuilt by relayout(), is shared by painting, scrolling and page
 * tracking. The image cache is keyed by page index, emptied on every zoom change and refresh, and
 * trimmed by the page view after each paint.
 */
#include "report/report_preview.h"

#include "platform/program_name.h"
#include "report/report_print.h"
#include "ui/error_display.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Used both for the window title and as the caption of every message box the preview shows.
const QString kTitle = QStringLiteral("Önizleme");
// At zoom 1 a millimetre is 96 / 25.4 ≈ 3.78 pixels, so an A4 page (210 × 297 mm) is shown 794 ×
// 1123 pixels.
constexpr double kScreenDpi = 96.0;
constexpr int kGap = 16; // pixels around and between the pages
constexpr int kShadow = 4;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
constexpr double kMinFitZoom = 0.1; // a whole page may need less than the smallest step
// Must stay sorted ascending: zoomIn searches forwards for the next larger step and zoomOut
// backwards for the next smaller one.
const QList<double> kZoomSteps { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0 };
// Combo entries carry these negative markers instead of a factor; zoomChosen tells them apart from
// real zooms, which are always positive.
constexpr double kPageWidthData = -1.0;
constexpr double kWholePageData = -2.0;

// One opener for the whole process, shared by every preview; while it is empty the design action
// stays disabled and design() does nothing.
std::function<void(Report*, QWidget*)>& designerOpener()
{
    static std::function<void(Report*, QWidget*)> opener;
    return opener;
}

// Remembered for the rest of the process across previews; empty means the home folder is offered.
QString& lastExportFolder()
{
    static QString folder;
    return folder;
}

QString percentText(double zoom)
{
    // The percent sign comes first, Turkish style, and the value is rounded: 0.75 gives "%75", 1.5
    // gives "%150".
    return QStringLiteral("%%1").arg(qRound(zoom * 100.0));
}

bool sameZoom(double a, double b)
{
    // Zooms come from divisions and combo data, so they are compared with a small tolerance rather
    // than with ==.
    return std::abs(a - b) < 1e-6;
}

} // namespace

// The scroll area's content: the pages one under the other, each drawn from the preview's
// cache of rendered pages.
class PreviewPageView : public QWidget {
public:
    // The page view paints every exposed pixel itself (grey background first), which is why it can
    // be marked opaque.
    explicit PreviewPageView(ReportPreview* preview)
        : QWidget(preview)
        , m_preview(preview)
    {
        setObjectName(QStringLiteral("pageView"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(128, 128, 128));
        for (int i = 0; i < m_preview->pageCount(); ++i) {
            const QRect r = m_preview->pageRect(i);
            // A page whose rectangle, shadow included, misses the exposed area is skipped, and so
            // is never rendered into the cache.
            if (!r.adjusted(0, 0, kShadow, kShadow).intersects(event->rect()))
                continue;
            painter.fillRect(r.translated(kShadow, kShadow), QColor(64, 64, 64));
            // cachedPage renders the page on a cache miss, so the first paint at a new zoom is
            // where the rendering cost falls.
            painter.drawImage(r.topLeft(), m_preview->cachedPage(i));
            painter.setPen(QColor(40, 40, 40));
            // Shrinking by one pixel keeps the right and bottom border lines inside the page's
            // image instead of one pixel past it.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
        // Only the pages near the visible area stay rendered; a long report at 400 % would
        // otherwise hold every page.
        const QRect visible = visibleRegion().boundingRect();
        // The kept band reaches one viewport height above and below what is visible, so scrolling
        // a short way reuses rendered pages.
        m_preview->dropCacheOutside(visible.adjusted(0, -visible.height(), 0, visible.height()));
    }

private:
    ReportPreview* m_preview;
};

// The constructor builds the widgets and toolbar before calling refresh(), because refresh()
// reaches the page view, error label, zoom box and every action through updateControls().
ReportPreview::ReportPreview(Report* report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(ProgramName::windowTitle(kTitle));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Room for a title bar and a task bar on a 1366×768 screen.
    resize(1000, 680);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("pageArea"));
    // Not resizable: relayout() sets the page view's size itself from the widest page and the
    // total height.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setBackgroundRole(QPalette::Dark);
    // Always there, so fitting the page width does not make it appear and change the width.
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pageView = new PreviewPageView(this);
    m_scrollArea->setWidget(m_pageView);
    // The viewport's events are filtered for resizes (refit and relayout) and Ctrl+wheel zooming.
    m_scrollArea->viewport()->installEventFilter(this);
    // Scrolling by hand updates the current page; scrolls made by scrollToPage are screened out
    // with m_scrolling.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportPreview::pageFromScroll);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setStyleSheet(QStringLiteral(
        "QLabel { color: #c00000; background: #f4f4f4; font-size: 13pt; font-weight: bold; padding: 32px; }"));

    // The stack shows either the pages or, when preparing failed, the error text in place of them.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_scrollArea);
    m_stack->addWidget(m_errorLabel);

    buildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_stack, 1);

    updateZoomText();
    refresh();
}

ReportPreview::~ReportPreview() = default;

// Runs the preview maximised as a modal dialog and returns ModalRunner's result.
int ReportPreview::show(Report* report, QWidget* parent)
{
    ReportPreview preview(report, parent);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    return ModalRunner::exec(&preview);
}

void ReportPreview::setDesignerOpener(std::function<void(Report*, QWidget*)> opener)
{
    designerOpener() = std::move(opener);
}

void ReportPreview::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("previewToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setIconSize(QSize(20, 20));

    // The tooltip names the shortcut when there is one, e.g. "Yazdır (Ctrl+P)"; actions without a
    // shortcut show just their text.
    auto makeAction
        = [this](const char* name, const QString& text, const QKeySequence& shortcut, const QIcon& icon = QIcon()) {
              auto* action = new QAction(icon, text, this);
              action->setObjectName(QString::fromLatin1(name));
              action->setShortcut(shortcut);
              action->setToolTip(shortcut.isEmpty()
                      ? text
                      : QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText)));
              return action;
          };
    // Only works for actions already added to the toolbar, since widgetForAction has no button
    // before that; it is called after the navigation actions are added.
    auto iconOnly = [this](QAction* action) {
        if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };

    m_actPrint = makeAction("actionPrint", QStringLiteral("Yazdır"), QKeySequence::Print,
        QIcon::fromTheme(QStringLiteral("document-print")));
    m_actPageSetup = makeAction("actionPageSetup", QStringLiteral("Sayfa Yapısı"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), QIcon::fromTheme(QStringLiteral("document-page-setup")));
    connect(m_actPrint, &QAction::triggered, this, [this] { print(); });
    connect(m_actPageSetup, &QAction::triggered, this, [this] { pageSetup(); });

    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(QStringLiteral("exportMenu"));
    // One menu entry per export filter; the format is captured by value so each entry exports its
    // own format.
    for (const ExportFilter& filter : exportFilters()) {
        QAction* action = m_exportMenu->addAction(filter.caption);
        action->setObjectName(QStringLiteral("actionExport_%1").arg(filter.extension));
        const ExportFormat format = filter.format;
        connect(action, &QAction::triggered, this, [this, format] { exportAs(format); });
    }
    // The menu's own action is what goes on the toolbar; its button is made to open the menu at
    // once further down.
    m_actExport = m_exportMenu->menuAction();
    m_actExport->setObjectName(QStringLiteral("actionExport"));
    m_actExport->setText(QStringLiteral("Dışa Aktar"));
    m_actExport->setIcon(QIcon::fromTheme(QStringLiteral("document-export")));

    m_actZoomOut = makeAction(
        "actionZoomOut", QStringLiteral("Küçült"), QKeySequence::ZoomOut, QIcon::fromTheme(QStringLiteral("zoom-out")));
    m_actZoomIn = makeAction(
        "actionZoomIn", QStringLiteral("Büyüt"), QKeySequence::ZoomIn, QIcon::fromTheme(QStringLiteral("zoom-in")));
    connect(m_actZoomOut, &QAction::triggered, this, &ReportPreview::zoomOut);
    connect(m_actZoomIn, &QAction::triggered, this, &ReportPreview::zoomIn);

    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    m_zoomBox->setEditable(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setToolTip(QStringLiteral("Yakınlaştırma"));
    // Each step's item data is its zoom factor, which zoomChosen reads back; the two fit entries
    // carry the negative markers.
    for (double step : kZoomSteps)
        m_zoomBox->addItem(percentText(step), step);
    m_zoomBox->addItem(QStringLiteral("Sayfa Genişliği"), kPageWidthData);
    m_zoomBox->addItem(QStringLiteral("Tam Sayfa"), kWholePageData);
    m_zoomBox->setMinimumContentsLength(14);
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    // Enter in the editable field is handled separately so typed percentages like "120" work; list
    // entries still go through activated.
    connect(m_zoomBox->lineEdit(), &QLineEdit::returnPressed, this, &ReportPreview::zoomTextEntered);

    QStyle* s = style();
    m_actFirst = makeAction("actionFirstPage", QStringLiteral("İlk Sayfa"), QKeySequence(Qt::CTRL | Qt::Key_Home),
        QIcon::fromTheme(QStringLiteral("go-first"), s->standardIcon(QStyle::SP_MediaSkipBackward)));
    m_actPrevious = makeAction("actionPreviousPage", QStringLiteral("Önceki Sayfa"), QKeySequence(Qt::Key_PageUp),
        QIcon::fromTheme(QStringLiteral("go-previous"), s->standardIcon(QStyle::SP_MediaSeekBackward)));
    m_actNext = makeAction("actionNextPage", QStringLiteral("Sonraki Sayfa"), QKeySequence(Qt::Key_PageDown),
        QIcon::fromTheme(QStringLiteral("go-next"), s->standardIcon(QStyle::SP_MediaSeekForward)));
    m_actLast = makeAction("actionLastPage", QStringLiteral("Son Sayfa"), QKeySequence(Qt::CTRL | Qt::Key_End),
        QIcon::fromTheme(QStringLiteral("go-last"), s->standardIcon(QStyle::SP_MediaSkipForward)));
    connect(m_actFirst, &QAction::triggered, this, [this] { setCurrentPage(0); });
    connect(m_actPrevious, &QAction::triggered, this, [this] { setCurrentPage(m_current - 1); });
    connect(m_actNext, &QAction::triggered, this, [this] { setCurrentPage(m_current + 1); });
    connect(m_actLast, &QAction::triggered, this, [this] { setCurrentPage(pageCount() - 1); });

    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setToolTip(QStringLiteral("Sayfa"));
    // Without keyboard tracking the page changes only on Enter or leaving the field, not on every
    // digit typed.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setAlignment(Qt::AlignCenter);
    m_pageBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageBox->setMinimumWidth(90);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) {
        // The range is 0 to 0 when there are no pages, so a value of 0 must not be turned into
        // page index -1.
        if (value >= 1)
            setCurrentPage(value - 1);
    });

    m_actDesign = makeAction("actionDesign", QStringLiteral("Tasarla"), QKeySequence(Qt::CTRL | Qt::Key_T),
        QIcon::fromTheme(QStringLiteral("document-edit")));
    m_actClose = makeAction("actionClose", QStringLiteral("Kapat"), QKeySequence(Qt::Key_Escape),
        QIcon::fromTheme(QStringLiteral("window-close")));
    connect(m_actDesign, &QAction::triggered, this, &ReportPreview::design);
    connect(m_actClose, &QAction::triggered, this, &QDialog::reject);

    m_toolBar->addAction(m_actPrint);
    m_toolBar->addAction(m_actPageSetup);
    m_toolBar->addAction(m_actExport);
    if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(m_actExport)))
        button->setPopupMode(QToolButton::InstantPopup);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actZoomOut);
    m_toolBar->addWidget(m_zoomBox);
    m_toolBar->addAction(m_actZoomIn);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actFirst);
    m_toolBar->addAction(m_actPrevious);
    m_toolBar->addWidget(m_pageBox);
    m_toolBar->addAction(m_actNext);
    m_toolBar->addAction(m_actLast);
    for (QAction* action : { m_actFirst, m_actPrevious, m_actNext, m_actLast })
        iconOnly(action);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_actDesign);
    // The expanding spacer pushes the close action to the far right of the toolbar.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_toolBar->addAction(m_actClose);
}

void ReportPreview::refresh()
{
    // The current index is kept across preparing again so the user stays near the same page,
    // clamped later if the page count shrank.
    const int keep = m_current;
    m_prepared = PreparedReport();
    m_cache.clear();
    m_error.clear();
    // A report without a template (its file missing) simply has nothing to show.
    if (m_report && !m_report->definition().isEmpty()) {
        try {
            m_prepared = m_report->prepare();
        } catch (const ReportError& e) {
            m_error = e.message();
        } catch (const std::exception& e) {
            m_error = QString::fromUtf8(e.what());
        }
    }
    // Unless the user picked a layout in page setup, the printer follows the prepared pages'
    // setup, or the template's when preparing failed or gave no pages; the printer gets a default
    // PageSetup when there is no report.
    if (!m_chosenLayout)
        applyPageSetup(m_printer,
            m_report ? (m_error.isEmpty() && !m_prepared.isEmpty() ? m_prepared.page : m_report->definition().page)
                     : PageSetup());

    // The same text goes into the label in place of the pages and into a message box shown after
    // the view is rebuilt.
    const QString shown = m_error.isEmpty() ? QString() : QStringLiteral("Rapor hazırlanamadı: %1").arg(m_error);
    m_errorLabel->setText(shown);
    m_stack->setCurrentWidget(m_error.isEmpty() ? static_cast<QWidget*>(m_scrollArea) : m_errorLabel);

    // -1 marks "no page"; otherwise e.g. a kept index 7 with 5 pages now becomes 4.
    m_current = pageCount() == 0 ? -1 : std::clamp(keep, 0, pageCount() - 1);
    // Fitting comes before relayout because it may change the zoom; relayout still runs afterwards
    // because the pages themselves changed even when the zoom did not.
    if (m_fitMode != FitMode::None)
        applyFitMode();
    relayout();
    scrollToPage(m_current);
    updateControls();
    m_pageView->update();

    if (!shown.isEmpty())
        showError(shown);
}

void ReportPreview::showError(const QString& text)
{
    MessageService::show(this, text, kTitle, MessageService::Icon::Error);
}

void ReportPreview::setCurrentPage(int index)
{
    // With no pages there is nothing to select, so m_current stays -1; otherwise clamping keeps
    // Previous on the first page at 0.
    if (pageCount() == 0)
        return;
    m_current = std::clamp(index, 0, pageCount() - 1);
    scrollToPage(m_current);
    updateControls();
}

void ReportPreview::setZoom(double zoom)
{
    // Any explicit zoom ends a fit mode, so resizing the window no longer changes the zoom.
    m_fitMode = FitMode::None;
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    applyZoom(zoom);
    updateZoomText();
    updateControls();
}

void ReportPreview::applyZoom(double zoom)
{
    // An unchanged zoom keeps the cached images; any real change drops them all, since they were
    // rendered at the old size.
    if (sameZoom(zoom, m_zoom))
        return;
    m_zoom = zoom;
    m_cache.clear();
    relayout();
    scrollToPage(m_current);
    m_pageView->update();
}

void ReportPreview::setFitMode(FitMode mode)
{
    m_fitMode = mode;
    // Setting FitMode::None only ends the fit and keeps the current zoom.
    if (mode != FitMode::None)
        applyFitMode();
    updateZoomText();
    updateControls();
}

void ReportPreview::zoomIn()
{
    // Steps are matched strictly above the current zoom, so a zoom off the list lands on the next
    // step: from 0.6 zoomIn gives 0.75 and zoomOut 0.5. Past the last step the limit is used.
    const auto it = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [this](double z) { return z > m_zoom + 1e-6; });
    setZoom(it == kZoomSteps.end() ? kMaxZoom : *it);
}

void ReportPreview::zoomOut()
{
    const auto it
        = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(), [this](double z) { return z < m_zoom - 1e-6; });
    setZoom(it == kZoomSteps.rend() ? kMinZoom : *it);
}

void ReportPreview::applyFitMode()
{
    // The current page decides; without pages the template's paper does.
    QSizeF mm = m_current >= 0 ? m_prepared.pages.at(m_current).sizeMm : QSizeF();
    // An empty size, as with no current page, falls back to the template's paper, so the zoom
    // still fits something.
    if (mm.isEmpty()) {
        const PageSetup page = m_report ? m_report->definition().page : PageSetup();
        mm = QSizeF(page.widthMm, page.heightMm);
    }
    const double pxPerMm = kScreenDpi / 25.4;
    const QSize viewport = m_scrollArea->viewport()->size();
    // The margins around the page and the shadow are taken out first: a 1000 px wide viewport and
    // A4 width give (1000 - 32 - 4) / (210 × 3.78) ≈ 1.21.
    const double byWidth = (viewport.width() - 2 * kGap - kShadow) / (mm.width() * pxPerMm);
    const double byHeight = (viewport.height() - 2 * kGap - kShadow) / (mm.height() * pxPerMm);
    // Whole page takes the smaller factor so both the width and the height fit; page width ignores
    // the height.
    double zoom = m_fitMode == FitMode::PageWidth ? byWidth : std::min(byWidth, byHeight);
    // The lower limit is kMinFitZoom, below the smallest step, so a tall page in a small window
    // can still be shown whole.
    zoom = std::clamp(zoom, kMinFitZoom, kMaxZoom);
    applyZoom(zoom);
    updateZoomText();
}

void ReportPreview::zoomChosen(int comboIndex)
{
    const double data = m_zoomBox->itemData(comboIndex).toDouble();
    if (sameZoom(data, kPageWidthData))
        setFitMode(FitMode::PageWidth);
    else if (sameZoom(data, kWholePageData))
        setFitMode(FitMode::WholePage);
    else if (data > 0)
        setZoom(data);
}

void ReportPreview::zoomTextEntered()
{
    QString text = m_zoomBox->currentText();
    // Text equal to a list entry, e.g. "%100" or "Tam Sayfa", has already been handled by
    // activated, so it is not parsed again.
    if (m_zoomBox->findText(text) >= 0)
        return; // one of the list's own entries; activated() handles it
    // Accepts "150", "%150", "150%" and "62,5" (giving 0.625); anything unreadable or not positive
    // just puts the current zoom's text back.
    text.remove(QLatin1Char('%')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double percent = text.trimmed().toDouble(&ok);
    if (ok && percent > 0)
        setZoom(percent / 100.0);
    else
        updateZoomText();
}

void ReportPreview::updateZoomText()
{
    QString text;
    switch (m_fitMode) {
    case FitMode::PageWidth:
        text = QStringLiteral("Sayfa Genişliği");
        break;
    case FitMode::WholePage:
        text = QStringLiteral("Tam Sayfa");
        break;
    case FitMode::None:
        text = percentText(m_zoom);
        break;
    }
    // Signals are blocked so selecting the matching entry does not call zoomChosen. A zoom off the
    // list, e.g. "%121", finds no entry and appears only as edit text.
    const QSignalBlocker block(m_zoomBox);
    const int index = m_zoomBox->findText(text);
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
    m_zoomBox->setEditText(text);
}

QSize ReportPreview::pageSizePx(int index, double zoom) const
{
    // The index must be valid, as at() requires; each side is at least one pixel, so an empty page
    // size still gives a drawable image.
    const QSizeF mm = m_prepared.pages.at(index).sizeMm;
    const double pxPerMm = kScreenDpi * zoom / 25.4;
    return QSize(std::max(1, qRound(mm.width() * pxPerMm)), std::max(1, qRound(mm.height() * pxPerMm)));
}

QRect ReportPreview::pageRect(int index) const
{
    // An index without a rectangle yields an empty rect, which intersects nothing, so
    // dropCacheOutside drops such entries.
    return index >= 0 && index < m_pageRects.size() ? m_pageRects.at(index) : QRect();
}

void ReportPreview::relayout()
{
    m_pageRects.clear();
    int widest = 0;
    for (int i = 0; i < pageCount(); ++i)
        widest = std::max(widest, pageSizePx(i, m_zoom).width());
    const QSize viewport = m_scrollArea->viewport()->size();
    // The content is at least as wide as the viewport, and each page is centred in that width.
    const int width = std::max(viewport.width(), widest + 2 * kGap + kShadow);
    int y = kGap;
    for (int i = 0; i < pageCount(); ++i) {
        const QSize size = pageSizePx(i, m_zoom);
        m_pageRects.append(QRect(QPoint((width - size.width()) / 2, y), size));
        y += size.height() + kGap;
    }
    // The height covers the last page's gap and shadow, but is never less than the viewport, so
    // the grey background fills it.
    m_pageView->resize(width, std::max(y + kShadow, viewport.height()));
}

void ReportPreview::scrollToPage(int index)
{
    if (index < 0 || index >= m_pageRects.size())
        return;
    // The flag keeps pageFromScroll from recomputing the current page while the scroll is being
    // set here; half a gap is left visible above the page.
    m_scrolling = true;
    m_scrollArea->verticalScrollBar()->setValue(m_pageRects.at(index).top() - kGap / 2);
    m_scrolling = false;
}

void ReportPreview::pageFromScroll()
{
    if (m_scrolling || pageCount() == 0)
        return;
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    int page = 0;
    // At the very end of the scroll range the last page counts as current, even if it is too short
    // to reach a third of the way down.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum()) {
        page = pageCount() - 1; // scrolled to the end: the last page, however short the pages
    } else {
        // Otherwise the current page is the last one whose top, less the gap above it, lies above
        // a point one third down the viewport.
        const int y = bar->value() + m_scrollArea->viewport()->height() / 3;
        for (int i = 0; i < m_pageRects.size(); ++i)
            if (m_pageRects.at(i).top() - kGap <= y)
                page = i;
    }
    if (page != m_current) {
        m_current = page;
        updateControls();
    }
}

void ReportPreview::updateControls()
{
    const int count = pageCount();
    const bool hasPages = count > 0;
    m_actPrint->setEnabled(hasPages);
    m_actExport->setEnabled(hasPages);
    m_actFirst->setEnabled(hasPages && m_current > 0);
    m_actPrevious->setEnabled(hasPages && m_current > 0);
    m_actNext->setEnabled(hasPages && m_current < count - 1);
    m_actLast->setEnabled(hasPages && m_current < count - 1);
    m_actZoomIn->setEnabled(m_zoom < kMaxZoom - 1e-6);
    m_actZoomOut->setEnabled(m_zoom > kMinZoom + 1e-6);
    m_actDesign->setEnabled(m_report && designerOpener());

    const QSignalBlocker block(m_pageBox);
    // With no pages the range 0 to 0 lets setValue(m_current + 1) show 0 instead of being clamped
    // to 1.
    m_pageBox->setRange(hasPages ? 1 : 0, count);
    m_pageBox->setSuffix(QStringLiteral(" / %1").arg(count));
    m_pageBox->setValue(m_current + 1);
    m_pageBox->setEnabled(hasPages);
}

QImage ReportPreview::renderPage(int index, double zoom, double devicePixelRatio) const
{
    if (index < 0 || index >= pageCount())
        return QImage();
    // Rendering is at zoom × device pixel ratio so high-density screens get sharp pages: zoom 1 at
    // ratio 2 gives 192 dpi, about 7.56 pixels per mm, an A4 image of 1588 × 2245 pixels, which
    // the ratio set at the end draws at 794 × 1123 logical pixels.
    const double dpi = kScreenDpi * zoom * devicePixelRatio;
    const QSize size = pageSizePx(index, zoom * devicePixelRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image's resolution is the zoom's, so point sizes turn into the right pixels.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, m_prepared.pages.at(index), dpi / 25.4);
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

const QImage& ReportPreview::cachedPage(int index)
{
    auto it = m_cache.find(index);
    // Pages are rendered on demand and kept until the zoom changes, the report is prepared again,
    // or the page view drops them after painting.
    if (it == m_cache.end())
        it = m_cache.insert(index, renderPage(index, m_zoom, m_pageView->devicePixelRatioF()));
    return *it;
}

void ReportPreview::dropCacheOutside(const QRect& visible)
{
    // Erasing goes through the iterator erase returns, so the loop stays valid while removing
    // entries.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (pageRect(it.key()).intersects(visible))
            ++it;
        else
            it = m_cache.erase(it);
    }
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollArea->viewport()) {
        if (event->type() == QEvent::Resize) {
            // A fit mode recomputes the zoom for the new viewport; relayout runs anyway because
            // the content width depends on the viewport even at the same zoom.
            if (m_fitMode != FitMode::None)
                applyFitMode();
            relayout();
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            // Ctrl+wheel zooms by one step and is consumed so the scroll area does not scroll as
            // well; a plain wheel scrolls as usual.
            if (wheel->modifiers() & Qt::ControlModifier) {
                if (wheel->angleDelta().y() > 0)
                    zoomIn();
                else if (wheel->angleDelta().y() < 0)
                    zoomOut();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ReportPreview::print()
{
    if (pageCount() == 0)
        return false;
    // The dialog works on the preview's own printer, so the chosen printer and options stay for
    // the next print from this preview.
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Yazdır"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage
        | QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, pageCount());
    if (ModalRunner::exec(&dialog) != QDialog::Accepted)
        return false;
    return printTo(m_printer);
}

bool ReportPreview::printTo(QPrinter& printer)
{
    if (pageCount() == 0)
        return false;
    // All pages and selection pass from 1 and to 0 on; a range without a start begins at page 1.
    int from = 1;
    int to = 0;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        from = printer.fromPage() > 0 ? printer.fromPage() : 1;
        to = printer.toPage();
        break;
    case QPrinter::CurrentPage:
        // The current page is passed as a one-based range of one page.
        from = to = m_current + 1;
        break;
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    return ErrorDisplay::run(this, kTitle, [&] {
        // After page setup the chosen layout is copied onto a printer other than the preview's own
        // (which already holds it) and printPages is used; otherwise printReport prints with the
        // report's own page setup.
        if (m_chosenLayout) {
            if (&printer != &m_printer)
                printer.setPageLayout(*m_chosenLayout);
            printPages(m_prepared, printer, from, to);
        } else {
            printReport(m_prepared, printer, from, to);
        }
    });
}

bool ReportPreview::pageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Sayfa Yapısı"));
    if (ModalRunner::exec(&dialog) != QDialog::Accepted)
        return false;
    // Once a layout is stored, refresh() stops overwriting the printer's page setup with the
    // template's.
    m_chosenLayout = m_printer.pageLayout();
    return true;
}

bool ReportPreview::exportAs(ExportFormat format)
{
    const auto& filters = exportFilters();
    const auto filter
        = std::find_if(filters.begin(), filters.end(), [format](const ExportFilter& f) { return f.format == format; });
    if (filter == filters.end() || pageCount() == 0)
        return false;

    // The suggested name is the report file's name without its last suffix ("a.b.rpt" gives
    // "a.b"), or "Rapor" when there is no file.
    const QString base = m_report && !m_report->fileName().isEmpty()
        ? QFileInfo(m_report->fileName()).completeBaseName()
        : QStringLiteral("Rapor");
    const QString folder = lastExportFolder().isEmpty() ? QDir::homePath() : lastExportFolder();
    MessageService::FileRequest request;
    request.save = true;
    request.caption = QStringLiteral("Dışa Aktar: %1").arg(filter->caption);
    request.directory = QDir(folder).filePath(QStringLiteral("%1.%2").arg(base, filter->extension));
    request.filter = QStringLiteral("%1 (*.%2)").arg(filter->caption, filter->extension);
    request.defaultSuffix = filter->extension;
    request.confirmOverwrite = false;
    const QString path = MessageService::fileName(this, request);
    if (path.isEmpty())
        return false;
    // The next export, from any preview, starts in the folder of the file just chosen.
    lastExportFolder() = QFileInfo(path).absolutePath();
    return exportTo(format, path);
}

bool ReportPreview::exportTo(ExportFormat format, const QString& path)
{
    if (pageCount() == 0) {
        MessageService::show(
            this, QStringLiteral("Dışa aktarılacak sayfa yok."), kTitle, MessageService::Icon::Warning);
        return false;
    }
    // exportReport throws ReportError when a file cannot be written; the call runs through
    // ErrorDisplay::run, whose result is returned.
    return ErrorDisplay::run(this, kTitle, [&] { exportReport(m_prepared, format, path); });
}

void ReportPreview::design()
{
    if (!m_report || !designerOpener())
        return;
    // The opener runs before refresh(), and the report is then prepared again, so changes made in
    // the designer show in the preview.
    designerOpener()(m_report, this);
    refresh();
}

} // namespace report
