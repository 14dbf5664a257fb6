/*
 * Turns a report template and its bound data sources into prepared pages of positioned items.
 * Preparer first compiles each text and picture object's bracketed expressions into parts with
 * resolved source and field indexes, throwing ReportError at the first name it cannot resolve. It
 * then lays the bands out twice: a counting pass that evaluates nothing, so that [PAGES] is known,
 * and an evaluating pass that fills the PreparedReport. The flow is fixed: page header, header,
 * first detail band with its column titles, second and third detail bands, summary, and the page
 * footer at each page's bottom. Report's data-set bindings and formatValue, which formats every
 * printed value, are also defined here.
 */
#include "report/report_engine.h"

#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "report/report_data.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <optional>

namespace report {

namespace {

// Tolerance for comparing summed millimetre heights, so that a band which fits exactly is not
// pushed to a new page by rounding.
constexpr double kEpsilonMm = 1e-6;

// A running sum: exact while the values are exact, floating point once any value is.
struct Sum {
    Decimal exact;
    // Kept alongside the exact total from the first value on, so switching to floating point loses
    // none of the values added earlier.
    double floating = 0;
    bool isFloating = false;
    qint64 count = 0;

    // Counts every value, including null ones, but adds only valid, non-null ones. Decimal, Int,
    // LongLong and Short go into both totals. Any other value that converts to double goes only
    // into floating and switches the sum to floating for good. A value that does not convert is
    // skipped. Example: Int 2, Decimal 1.5, then a double 0.25 gives exact 3.5 and floating 3.75,
    // and value() returns 3.75.
    void add(const QVariant& v)
    {
        ++count;
        if (!v.isValid() || v.isNull())
            return;
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            addExact(v.value<Decimal>());
            floating += v.value<Decimal>().toDouble();
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
            || v.typeId() == QMetaType::Short) {
            addExact(Decimal::fromInt(v.toLongLong()));
            floating += double(v.toLongLong());
        } else {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok) {
                floating += d;
                isFloating = true;
            }
        }
    }

    QVariant value() const { return isFloating ? QVariant(floating) : QVariant::fromValue(exact); }

private:
    void addExact(const Decimal& d)
    {
        // A total past what an exact decimal holds goes on in floating point rather than fail.
        if (isFloating)
            return;
        try {
            exact += d;
        } catch (const std::exception&) {
            isFloating = true;
        }
    }
};

// The kinds of part a compiled text holds; Literal is text outside brackets, and the rest come
// from the bracketed expressions.
enum class Node { Literal, Field, SumOf, CountOf, Page, Pages, Date, Time, Variable };

struct Part {
    Node node = Node::Literal;
    QString text; // the literal, or the variable's name
    // An index from the data source's fieldIndex; it stays -1 for parts that name no field, such
    // as COUNT.
    int source = -1; // index into the bound sources
    int field = -1;
};

// A text object compiled once: its literals and resolved names.
struct CompiledText {
    QList<Part> parts;
    // Stays true only while the text has no bracket, in which case the object's raw text is
    // printed as it stands.
    bool constant = true;
    QImage picture; // a picture object's image, decoded once
};

struct BoundSource {
    QString name;
    DataSource* source = nullptr;
    int walkedRow = -1; // the row its detail band is printing, -1 outside it
    bool walked = false; // a detail band walks it
    QHash<int, Sum> sums; // running sums by field, for walked sources
    // Rows of this source printed so far in the current pass; for a walked source COUNT shows
    // this, so a COUNT inside its detail band gives a running row number.
    qint64 rowsPrinted = 0;
};

class Preparer {
public:
    // The time is taken once here, so every DATE and TIME on every page shows the same moment.
    Preparer(
        const ReportTemplate& t, const QList<QPair<QString, DataSource*>>& sources, const VariableHandler& variables)
        : m_template(t)
        , m_variables(variables)
        , m_now(QDateTime::currentDateTime())
    {
        for (const auto& s : sources) {
            BoundSource b;
            b.name = s.first;
            b.source = s.second;
            m_sources.append(b);
        }
    }

    PreparedReport run()
    {
        compile();
        // First pass only counts pages so [PAGES] is known; band heights do not depend on data.
        layout(false);
        m_totalPages = m_pageCount;
        // The counting pass still advanced the row counts and walked rows; these are reset so the
        // evaluating pass starts from zero, and layout(true) registers the sums again.
        for (BoundSource& s : m_sources) {
            s.sums.clear();
            s.rowsPrinted = 0;
            s.walkedRow = -1;
        }
        layout(true);
        return std::move(m_result);
    }

private:
    // Case-insensitive lookup that returns the first match; a name bound to a null source counts
    // as unknown.
    int sourceIndex(const QString& name) const
    {
        for (int i = 0; i < m_sources.size(); ++i)
            if (m_sources[i].name.compare(name, Qt::CaseInsensitive) == 0 && m_sources[i].source)
                return i;
        return -1;
    }

    // The message names the band caption, the object name when there is one, and the object text;
    // throwing it stops compilation at the first bad object.
    [[noreturn]] void fail(const Band& band, const ReportObject& object, const QString& why) const
    {
        QString where = bandTypeCaption(band.type);
        if (!object.name.isEmpty())
            where += QStringLiteral(", ") + object.name;
        throw ReportError(QStringLiteral("%1 (%2: \"%3\")").arg(why, where, object.text));
    }

    int requireSource(const Band& band, const ReportObject& object, const QString& name) const
    {
        const int i = sourceIndex(name);
        if (i < 0)
            fail(band, object, QStringLiteral("Bilinmeyen veri kümesi: %1").arg(name));
        return i;
    }

    int requireField(const Band& band, const ReportObject& object, int source, QString field) const
    {
        const int f = m_sources[source].source->fieldIndex(field);
        if (f < 0)
            fail(band, object, QStringLiteral("%1 veri kümesinde \"%2\" alanı yok").arg(m_sources[source].name, field));
        return f;
    }

    // DS."FIELD" or DS.FIELD into (data set, field); false when the text is not of that shape.
    static bool splitField(const QString& text, QString& ds, QString& field)
    {
        // Splits at the first dot, so Orders."Net Total" gives Orders and Net Total, while
        // Orders.Net.Total gives the field Net.Total. Quotes are stripped only when they enclose
        // the whole field name, and a leading dot means the text is not a field.
        const int dot = text.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            return false;
        ds = text.left(dot).trimmed();
        field = text.mid(dot + 1).trimmed();
        if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
            field = field.mid(1, field.size() - 2);
        return !ds.isEmpty() && !field.isEmpty();
    }

    static bool isIdentifier(const QString& s)
    {
        if (s.isEmpty() || !(s[0].isLetter() || s[0] == QLatin1Char('_')))
            return false;
        for (QChar c : s)
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
                return false;
        return true;
    }

    Part compileExpression(const Band& band, const ReportObject& object, const QString& raw) const
    {
        // Keywords are matched after trimming and case-insensitively, so [ page ] compiles to
        // Node::Page.
        const QString e = raw.trimmed();
        Part p;
        const QString upper = e.toUpper();
        if (upper == u"PAGE") {
            p.node = Node::Page;
            return p;
        }
        if (upper == u"PAGES") {
            p.node = Node::Pages;
            return p;
        }
        if (upper == u"DATE") {
            p.node = Node::Date;
            return p;
        }
        if (upper == u"TIME") {
            p.node = Node::Time;
            return p;
        }
        // A call is a non-empty name before the first '(' with ')' as the last character. SUM
        // needs DS.FIELD, as in SUM(Orders.Amount), COUNT needs a bare data set name, and any
        // other name fails.
        const int open = e.indexOf(QLatin1Char('('));
        if (open > 0 && e.endsWith(QLatin1Char(')'))) {
            const QString fn = e.left(open).trimmed().toUpper();
            const QString arg = e.mid(open + 1, e.size() - open - 2).trimmed();
            if (fn == u"SUM") {
                QString ds, field;
                if (!splitField(arg, ds, field))
                    fail(band, object, QStringLiteral("SUM bir veri kümesi alanı ister: %1").arg(e));
                p.node = Node::SumOf;
                p.source = requireSource(band, object, ds);
                p.field = requireField(band, object, p.source, field);
                return p;
            }
            if (fn == u"COUNT") {
                p.node = Node::CountOf;
                p.source = requireSource(band, object, arg);
                return p;
            }
            fail(band, object, QStringLiteral("Bilinmeyen işlev: %1").arg(e.left(open).trimmed()));
        }
        // What is not a keyword or a call is a field when it has a dot; otherwise it must be an
        // identifier naming a variable.
        QString ds, field;
        if (splitField(e, ds, field)) {
            p.node = Node::Field;
            p.source = requireSource(band, object, ds);
            p.field = requireField(band, object, p.source, field);
            return p;
        }
        if (!isIdentifier(e))
            fail(band, object, QStringLiteral("Anlaşılmayan ifade: [%1]").arg(e));
        // Asked once here so a name nobody answers is an error even in a band that never prints.
        QVariant probe;
        if (m_variables)
            m_variables(e, probe);
        if (!probe.isValid())
            fail(band, object, QStringLiteral("Bilinmeyen değişken: %1").arg(e));
        p.node = Node::Variable;
        p.text = e;
        return p;
    }

    // Scans left to right; each '[' up to the next ']' becomes one expression part, and the text
    // around it stays literal. Brackets do not nest, and a lone ']' is literal. Example: "Page
    // [PAGE] of [PAGES]" gives Literal "Page ", Page, Literal " of ", Pages, with constant false.
    CompiledText compileText(const Band& band, const ReportObject& object) const
    {
        CompiledText c;
        const QString& t = object.text;
        QString literal;
        int i = 0;
        while (i < t.size()) {
            const QChar ch = t[i];
            if (ch == QLatin1Char('[')) {
                const int close = t.indexOf(QLatin1Char(']'), i + 1);
                if (close < 0)
                    fail(band, object, QStringLiteral("Kapanmayan köşeli ayraç"));
                if (!literal.isEmpty()) {
                    c.parts.append(Part { Node::Literal, literal });
                    literal.clear();
                }
                c.parts.append(compileExpression(band, object, t.mid(i + 1, close - i - 1)));
                c.constant = false;
                i = close + 1;
            } else {
                literal += ch;
                ++i;
            }
        }
        if (!literal.isEmpty())
            c.parts.append(Part { Node::Literal, literal });
        return c;
    }

    // m_compiled gets one list per band with one entry per object in the same order, so placeBand
    // can index it by band and object index. Objects that are neither text nor picture get an
    // empty entry. A detail band must name a bound data set, which this marks as walked; any other
    // band is checked only when it names one.
    void compile()
    {
        m_compiled.clear();
        for (const Band& band : m_template.bands) {
            QList<CompiledText> texts;
            for (const ReportObject& o : band.objects) {
                CompiledText c = o.type == ObjectType::Text ? compileText(band, o) : CompiledText {};
                if (o.type == ObjectType::Picture)
                    c = compilePicture(band, o);
                texts.append(c);
            }
            m_compiled.append(texts);
            if (band.type == BandType::Detail || band.type == BandType::Detail2 || band.type == BandType::Detail3) {
                if (band.dataSet.isEmpty())
                    throw ReportError(
                        QStringLiteral("%1 bandının veri kümesi seçilmemiş").arg(bandTypeCaption(band.type)));
                const int s = sourceIndex(band.dataSet);
                if (s < 0)
                    throw ReportError(QStringLiteral("Bilinmeyen veri kümesi: %1 (%2 bandı)")
                                          .arg(band.dataSet, bandTypeCaption(band.type)));
                m_sources[s].walked = true;
            } else if (!band.dataSet.isEmpty() && sourceIndex(band.dataSet) < 0) {
                throw ReportError(QStringLiteral("Bilinmeyen veri kümesi: %1 (%2 bandı)")
                                      .arg(band.dataSet, bandTypeCaption(band.type)));
            }
        }
    }

    // A picture is its own PNG, or the image of the one column its text names.
    CompiledText compilePicture(const Band& band, const ReportObject& object) const
    {
        // An empty text gives a constant picture decoded once. Otherwise the text must compile to
        // exactly one field part, such as [Products.Photo], and the object's own picture becomes
        // the fallback image.
        CompiledText c;
        if (object.text.trimmed().isEmpty()) {
            c.picture = decodePicture(object.picture);
            return c;
        }
        c = compileText(band, object);
        if (c.parts.size() != 1 || c.parts.first().node != Node::Field)
            fail(band, object, QStringLiteral("Resim yalnız bir veri alanı gösterebilir"));
        c.picture = decodePicture(object.picture); // shown while the column has no image
        return c;
    }

    // Inside its detail band this reads the row being walked, elsewhere the source's currentRow();
    // a negative row gives an invalid QVariant.
    QVariant fieldValue(const Part& p) const
    {
        const BoundSource& s = m_sources[p.source];
        const int row = s.walkedRow >= 0 ? s.walkedRow : s.source->currentRow();
        return row >= 0 ? s.source->value(row, p.field) : QVariant();
    }

    // For a walked source this returns the registered running sum up to and including the current
    // row, since walk adds before placing the band. After the walk the sum keeps its final total,
    // so a summary band shows the grand total. For an unwalked source it sums all rows on first
    // use and caches the result by (source, field).
    QVariant sumValue(const Part& p)
    {
        BoundSource& s = m_sources[p.source];
        if (s.walked)
            return s.sums.value(p.field).value();
        // A data set no band walks: the sum of all its rows.
        const auto key = qMakePair(p.source, p.field);
        auto it = m_wholeSums.find(key);
        if (it == m_wholeSums.end()) {
            Sum sum;
            for (int r = 0; r < s.source->rowCount(); ++r)
                sum.add(s.source->value(r, p.field));
            it = m_wholeSums.insert(key, sum);
        }
        return it->value();
    }

    QString evaluate(const CompiledText& c, const ReportObject& o)
    {
        QString out;
        for (const Part& p : c.parts) {
            switch (p.node) {
            case Node::Literal:
                out += p.text;
                break;
            case Node::Field:
                out += formatValue(fieldValue(p), o.formatKind, o.format);
                break;
            case Node::SumOf:
                out += formatValue(sumValue(p), o.formatKind, o.format);
                break;
            case Node::CountOf: {
                const BoundSource& s = m_sources[p.source];
                // A walked source shows the rows printed so far, any other source shows its full
                // row count.
                out += QString::number(s.walked ? s.rowsPrinted : s.source->rowCount());
                break;
            }
            case Node::Page:
                out += QString::number(m_pageCount);
                break;
            case Node::Pages:
                out += QString::number(m_totalPages);
                break;
            // The object's format applies to DATE only when its kind is Date, and to TIME only
            // when its kind is Time; otherwise the default text is used.
            case Node::Date:
                out += formatValue(m_now.date(), o.formatKind == FormatKind::Date ? o.formatKind : FormatKind::None,
                    o.formatKind == FormatKind::Date ? o.format : QString());
                break;
            case Node::Time:
                out += formatValue(m_now.time(), o.formatKind == FormatKind::Time ? o.formatKind : FormatKind::None,
                    o.formatKind == FormatKind::Time ? o.format : QString());
                break;
            case Node::Variable: {
                // Variables are asked again at each print, because a value may change between
                // pages or rows; if the handler no longer answers, the report fails.
                QVariant v;
                if (m_variables)
                    m_variables(p.text, v);
                if (!v.isValid())
                    throw ReportError(
                        QStringLiteral("Bilinmeyen değişken: %1 (%2: \"%3\")").arg(p.text, o.name, o.text));

                out += formatValue(v, o.formatKind, o.format);
                break;
            }
            }
        }
        return out;
    }

    // --- layout

    double pageBottom() const { return m_template.page.heightMm - m_template.page.bottomMm; }

    // In the counting pass this does nothing, and only the callers' moves of m_y matter. In the
    // evaluating pass it appends one item per object to the last page, with the band's origin at
    // (left margin, y), and evaluates non-constant texts at the current row.
    void placeBand(int bandIndex, double y, double clipBottom)
    {
        const Band& band = m_template.bands[bandIndex];
        if (m_evaluate) {
            const QPointF origin(m_template.page.leftMm, y);
            PreparedPage& page = m_result.pages.last();
            const QList<CompiledText>& texts = m_compiled[bandIndex];
            for (int i = 0; i < band.objects.size(); ++i) {
                const ReportObject& o = band.objects[i];
                PreparedItem item = itemFromObject(o, origin, false);
                if (o.type == ObjectType::Picture)
                    item.picture = pictureOf(texts[i]);
                // Objects that start at or below clipBottom are dropped, and objects that cross it
                // are cut. Example: with clipBottom 270, an object from 265 with height 10 ends at
                // 270, and one starting at 270 with height 5 is skipped. Zero-height items at the
                // clip are kept.
                if (item.rectMm.top() >= clipBottom - kEpsilonMm && item.rectMm.height() > 0)
                    continue;
                if (item.rectMm.bottom() > clipBottom)
                    item.rectMm.setBottom(clipBottom);
                if (o.type == ObjectType::Text)
                    item.text = texts[i].constant ? o.text : evaluate(texts[i], o);
                page.items.append(std::move(item));
            }
        }
    }

    QImage pictureOf(const CompiledText& c)
    {
        // Constant pictures, and pictures whose text compiled to no parts, return the image
        // decoded at compile time.
        if (c.constant || c.parts.isEmpty())
            return c.picture; // decoded once, shared by every copy
        const QVariant value = fieldValue(c.parts.first());
        // The same bytes (a logo on every page) are decoded once.
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            auto it = m_decoded.find(bytes);
            if (it == m_decoded.end())
                it = m_decoded.insert(bytes, pictureFromValue(value));
            return it->isNull() ? c.picture : *it;
        }
        const QImage image = pictureFromValue(value);
        return image.isNull() ? c.picture : image;
    }

    // m_pageCount grows in both passes, and that count becomes [PAGES]; only the evaluating pass
    // appends a PreparedPage. The page footer's height is reserved on every page, even where
    // finishPage leaves the footer out. The page header is skipped on page 1 unless onFirstPage is
    // set. m_pageContentTop is set below the page header but before the repeated column titles.
    void startPage()
    {
        ++m_pageCount;
        if (m_evaluate)
            m_result.pages.append(PreparedPage { QSizeF(m_template.page.widthMm, m_template.page.heightMm), {} });
        m_y = m_template.page.topMm;
        m_contentBottom = pageBottom() - (m_pageFooter >= 0 ? m_template.bands[m_pageFooter].heightMm : 0);
        if (m_pageHeader >= 0) {
            const Band& b = m_template.bands[m_pageHeader];
            if (m_pageCount > 1 || b.onFirstPage) {
                placeBand(m_pageHeader, m_y, m_contentBottom);
                m_y += b.heightMm;
            }
        }
        m_pageContentTop = m_y;
        if (m_repeatDetailHeader && m_detailHeader >= 0)
            placeFlowing(m_detailHeader, false);
    }

    // The footer sits at a fixed position, pageBottom minus its height. It is left out on page 1
    // unless onFirstPage is set and on the last page unless onLastPage is set, so a one-page
    // report needs both.
    void finishPage(bool last)
    {
        if (m_pageFooter < 0)
            return;
        const Band& b = m_template.bands[m_pageFooter];
        if ((m_pageCount == 1 && !b.onFirstPage) || (last && !b.onLastPage))
            return;
        placeBand(m_pageFooter, pageBottom() - b.heightMm, pageBottom());
    }

    // A band in the flow: on a new page when it does not fit above the page footer, unless the
    // page has nothing yet (a band taller than the page is cut at the footer rather than
    // pushing pages forever).
    void placeFlowing(int bandIndex, bool mayBreak = true)
    {
        const double h = m_template.bands[bandIndex].heightMm;
        // Example: with m_y 260, h 15 and a content bottom of 270, the page breaks unless 260 is
        // still the page's content top.
        if (mayBreak && m_y + h > m_contentBottom + kEpsilonMm && m_y > m_pageContentTop + kEpsilonMm) {
            finishPage(false);
            startPage();
        }
        placeBand(bandIndex, m_y, m_contentBottom);
        m_y += h;
    }

    // Each row prints the band once at m_y with walkedRow set, so its fields read that row. A row
    // that does not fit starts a new page, which repeats the column titles while
    // m_repeatDetailHeader is set. Afterwards walkedRow returns to -1 and the titles stop
    // repeating, so later detail bands do not get them.
    void walk(int bandIndex, bool withDetailHeader)
    {
        const Band& band = m_template.bands[bandIndex];
        BoundSource& s = m_sources[sourceIndex(band.dataSet)];
        const int rows = s.source->rowCount();
        if (withDetailHeader && m_detailHeader >= 0) {
            // The titles never stand alone at the foot of a page: they go with the first row.
            const double first = rows > 0 ? band.heightMm : 0;
            if (m_y + m_template.bands[m_detailHeader].heightMm + first > m_contentBottom + kEpsilonMm
                && m_y > m_pageContentTop + kEpsilonMm) {
                finishPage(false);
                startPage();
            }
            placeFlowing(m_detailHeader, false);
            m_repeatDetailHeader = true;
        }
        for (int r = 0; r < rows; ++r) {
            const double h = band.heightMm;
            if (m_y + h > m_contentBottom + kEpsilonMm && m_y > m_pageContentTop + kEpsilonMm) {
                finishPage(false);
                startPage();
            }
            s.walkedRow = r;
            ++s.rowsPrinted;
            if (m_evaluate) {
                // Only the columns something sums are added up.
                for (auto it = s.sums.begin(); it != s.sums.end(); ++it)
                    it->add(s.source->value(r, it.key()));
            }
            placeBand(bandIndex, m_y, m_contentBottom);
            m_y += h;
        }
        s.walkedRow = -1;
        m_repeatDetailHeader = false;
    }

    // The evaluating pass registers a Sum for each SUM of a walked source before walking, so walk
    // adds exactly those columns.
    void layout(bool evaluate)
    {
        m_evaluate = evaluate;
        m_pageCount = 0;
        m_result = PreparedReport { m_template.page, {} };
        // An empty template gives a report with no pages, because startPage never runs.
        if (m_template.bands.isEmpty())
            return;
        m_pageHeader = m_pageFooter = m_detailHeader = -1;
        int header = -1, detail = -1, detail2 = -1, detail3 = -1, summary = -1;
        for (int i = 0; i < m_template.bands.size(); ++i) {
            int* slot = nullptr;
            switch (m_template.bands[i].type) {
            case BandType::PageHeader:
                slot = &m_pageHeader;
                break;
            case BandType::PageFooter:
                slot = &m_pageFooter;
                break;
            case BandType::DetailHeader:
                slot = &m_detailHeader;
                break;
            case BandType::Header:
                slot = &header;
                break;
            case BandType::Detail:
                slot = &detail;
                break;
            case BandType::Detail2:
                slot = &detail2;
                break;
            case BandType::Detail3:
                slot = &detail3;
                break;
            case BandType::Summary:
                slot = &summary;
                break;
            }
            // The first band of each type wins; later bands of the same type are ignored.
            if (*slot < 0)
                *slot = i;
        }
        if (evaluate) {
            // Register the sums the template asks for, so walking adds exactly those columns.
            for (const QList<CompiledText>& texts : std::as_const(m_compiled))
                for (const CompiledText& c : texts)
                    for (const Part& p : c.parts)
                        if (p.node == Node::SumOf && m_sources[p.source].walked)
                            m_sources[p.source].sums.insert(p.field, Sum());
        }
        m_repeatDetailHeader = false;
        startPage();
        if (header >= 0)
            placeFlowing(header);
        if (detail >= 0)
            walk(detail, true);
        else if (m_detailHeader >= 0)
            placeFlowing(m_detailHeader);
        if (detail2 >= 0)
            walk(detail2, false);
        if (detail3 >= 0)
            walk(detail3, false);
        if (summary >= 0)
            placeFlowing(summary);
        finishPage(true);
    }

    const ReportTemplate& m_template;
    const VariableHandler& m_variables;
    QList<BoundSource> m_sources;
    QList<QList<CompiledText>> m_compiled;
    QHash<QPair<int, int>, Sum> m_wholeSums;
    QHash<QByteArray, QImage> m_decoded;
    QDateTime m_now;
    PreparedReport m_result;
    bool m_evaluate = false;
    bool m_repeatDetailHeader = false;
    int m_pageCount = 0;
    int m_totalPages = 0;
    int m_pageHeader = -1;
    int m_pageFooter = -1;
    int m_detailHeader = -1;
    double m_y = 0;
    double m_contentBottom = 0;
    double m_pageContentTop = 0;
};

} // namespace

// Names match case-insensitively. An existing entry gets the new source but keeps its first
// spelling, a null source removes the entry, and a null source for an unknown name does nothing.
void Report::bindDataSet(const QString& name, DataSource* source)
{
    for (int i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            if (source)
                m_sources[i].second = source;
            else
                m_sources.removeAt(i);
            return;
        }
    }
    if (source)
        m_sources.append({ name, source });
}

// Case-insensitive; returns null when no such name is bound.
DataSource* Report::dataSet(const QString& name) const
{
    for (const auto& s : m_sources)
        if (s.first.compare(name, Qt::CaseInsensitive) == 0)
            return s.second;
    return nullptr;
}

QStringList Report::dataSetNames() const
{
    QStringList names;
    for (const auto& s : m_sources)
        names.append(s.first);
    return names;
}

bool Report::loadFromFile(const QString& path)
{
    // Cleared first, so a missing file leaves an empty template with no file name and returns
    // false.
    m_template.clear();
    m_fileName.clear();
    if (!QFileInfo::exists(path))
        return false;
    m_template = ReportTemplate::load(path);
    m_fileName = path;
    return true;
}

PreparedReport Report::prepare() const
{
    // Preparer holds references to the template and the variable handler only for this call; each
    // call compiles again, and any ReportError reaches the caller.
    return Preparer(m_template, m_sources, m_variables).run();
}

// Maps the format kind to FormatSettings' pattern family; with kind None the family is Any and the
// format is dropped, so the value gets its default report text.
QString formatValue(const QVariant& value, FormatKind kind, const QString& format)
{
    FormatSettings::PatternFor patternFor = FormatSettings::PatternFor::Any;
    switch (kind) {
    case FormatKind::None:
        break;
    case FormatKind::Number:
        patternFor = FormatSettings::PatternFor::Numbers;
        break;
    case FormatKind::Date:
        patternFor = FormatSettings::PatternFor::Dates;
        break;
    case FormatKind::Time:
        patternFor = FormatSettings::PatternFor::Times;
        break;
    }
    // A format of no kind formats nothing.
    return FormatSettings::global().valueToText(
        value, kind == FormatKind::None ? QString() : format, patternFor, FormatSettings::ValueStyle::Report);
}

} // namespace report
