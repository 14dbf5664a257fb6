#pragma once

#include "report/report_engine.h"
#include "report/report_export.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QToolBar;

namespace report {

class PreviewPageView;

// "Önizleme": the prepared pages of a report, stacked in a scroll area, with printing, the
// exports, zoom, page navigation and the way into the designer. Pages are numbered from 0
// here; the page box shows them from 1.
class ReportPreview : public QDialog {
    Q_OBJECT

public:
    enum class FitMode { None, PageWidth, WholePage };

    explicit ReportPreview(Report* report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Prepares the report and shows it maximised as a modal window.
    static int show(Report* report, QWidget* parent);
    using QDialog::show;

    // What "Tasarla" opens; the printing module sets it to the designer.
    static void setDesignerOpener(std::function<void(Report*, QWidget*)> opener);

    Report* report() const { return m_report; }

    // Prepares the pages again. A report that cannot be prepared shows no pages and its error
    // in the page area and in a message; a report without a template shows no pages silently.
    void refresh();
    const PreparedReport& prepared() const { return m_prepared; }
    QString errorText() const { return m_error; }

    int pageCount() const { return int(m_prepared.pages.size()); }
    int currentPage() const { return m_current; } // -1 without pages
    void setCurrentPage(int index); // clamped; scrolls the page into view

    double zoom() const { return m_zoom; } // 1.0 = 100 %
    void setZoom(double zoom); // clamped to 25..400 %, leaves any fit mode
    FitMode fitMode() const { return m_fitMode; }
    void setFitMode(FitMode mode);
    void zoomIn();
    void zoomOut();

    // Where a page is drawn in the scrolled page view; empty for no such page.
    QRect pageRect(int index) const;

    // One page as the screen shows it at the given zoom (96 dpi at 100 %).
    QImage renderPage(int index, double zoom, double devicePixelRatio = 1.0) const;

    // The toolbar's commands; false when nothing was done, an error already told.
    bool print();
    bool pageSetup();
    bool exportAs(ExportFormat format);
    bool exportTo(ExportFormat format, const QString& path);
    bool printTo(QPrinter& printer); // the printer's own page range, the chosen paper if any
    void design();

    QPrinter& printer() { return m_printer; }
    QToolBar* toolBar() const { return m_toolBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PreviewPageView;

    void buildToolBar();
    void relayout();
    void applyFitMode();
    void applyZoom(double zoom); // pages drawn again at a new scale
    void updateControls();
    void updateZoomText();
    void scrollToPage(int index);
    void pageFromScroll();
    void zoomTextEntered();
    void zoomChosen(int comboIndex);
    void showError(const QString& text);

    QSize pageSizePx(int index, double zoom) const;
    const QImage& cachedPage(int index);
    void dropCacheOutside(const QRect& visible);

    Report* m_report = nullptr;
    PreparedReport m_prepared;
    QString m_error;
    int m_current = -1;
    double m_zoom = 1.0;
    FitMode m_fitMode = FitMode::None;
    bool m_scrolling = false; // set while the program scrolls, so the page number stays as asked

    QHash<int, QImage> m_cache; // rendered pages at the current zoom
    QList<QRect> m_pageRects;

    QPrinter m_printer;
    std::optional<QPageLayout> m_chosenLayout; // the paper from "Sayfa Yapısı"

    QToolBar* m_toolBar = nullptr;
    QAction* m_actPrint = nullptr;
    QAction* m_actPageSetup = nullptr;
    QAction* m_actExport = nullptr;
    QMenu* m_exportMenu = nullptr;
    QAction* m_actZoomIn = nullptr;
    QAction* m_actZoomOut = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QAction* m_actFirst = nullptr;
    QAction* m_actPrevious = nullptr;
    QAction* m_actNext = nullptr;
    QAction* m_actLast = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QAction* m_actDesign = nullptr;
    QAction* m_actClose = nullptr;

    QStackedWidget* m_stack = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    PreviewPageView* m_pageView = nullptr;
    QLabel* m_errorLabel = nullptr;
};

} // namespace report
