/*
 * Two read-only display widgets over a DataSet. RecordColumnsView puts a DataSetModel, limited to
 * the given fields, behind a QTransposeProxyModel, so each record becomes a column and each field
 * a row; text() reads values back through that transposed model. TotalsBlock builds one caption
 * and read-only line edit per field. It refills every edit from the data set's current row
 * whenever the data set reports a current-row change, a reset, or a change to the row at recNo().
 */
#include "documents/document_widgets.h"

#include "db/dataset.h"
#include "db/dataset_model.h"
#include "platform/format_settings.h"
#include "ui/cell_values.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTransposeProxyModel>

// ------------------------------------------------------------------ RecordColumnsView

RecordColumnsView::RecordColumnsView(DataSet* dataSet, const QList<QPair<QString, QString>>& fields, QWidget* parent)
    : QTableView(parent)
    , m_dataSet(dataSet)
{
    // Captions are collected alongside m_fields, which keeps the field names in row order; text()
    // relies on that order to turn a field name into a row index.
    QStringList captions;
    for (const auto& f : fields) {
        m_fields << f.first;
        captions << f.second;
    }
    // The source model is parented to the view, so it lives exactly as long as the view.
    m_source = new DataSetModel(dataSet, this);
    m_source->setColumns(m_fields, captions);
    m_source->setReadOnly(true);
    // After transposing, source rows (records) become columns and source columns (fields) become
    // rows, so the captions given to setColumns head the rows.
    m_transposed = new QTransposeProxyModel(this);
    m_transposed->setSourceModel(m_source);
    setModel(m_transposed);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    // The column header would carry the source's per-record header, so it is hidden and only the
    // field captions show.
    horizontalHeader()->hide();
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each record column starts 110 pixels wide.
    horizontalHeader()->setDefaultSectionSize(110);
    setWordWrap(false);
}

int RecordColumnsView::recordCount() const
{
    // Records are columns after the transpose, so the proxy's column count is the number of
    // records in the model.
    return m_transposed->columnCount();
}

QString RecordColumnsView::text(const QString& field, int record) const
{
    // indexOf is an exact, case-sensitive match. With fields {TARIH, EVRAK_NO}, text("EVRAK_NO",
    // 0) reads row 1, column 0, and an unknown field or an out-of-range record gives an empty
    // string.
    const int row = int(m_fields.indexOf(field));
    if (row < 0 || record < 0 || record >= recordCount())
        return QString();
    // This is the display role, so the value comes back as the model formats it for the view.
    return m_transposed->index(row, record).data(Qt::DisplayRole).toString();
}

// ------------------------------------------------------------------ TotalsBlock

TotalsBlock::TotalsBlock(DataSet* dataSet, const QList<QPair<QString, QString>>& fields, QWidget* parent)
    : QWidget(parent)
    , m_dataSet(dataSet)
{
    // Column 0 holds the captions and column 1 the editors, one grid row per field in the order
    // given.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setVerticalSpacing(1);
    int row = 0;
    for (const auto& [field, caption] : fields) {
        auto* label = new QLabel(caption, this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        auto* editor = new QLineEdit(this);
        // The editor's object name is "ed_" plus the upper-cased field, e.g. "ARA_TOPLAM" gives
        // "ed_ARA_TOPLAM".
        editor->setObjectName(QStringLiteral("ed_") + field.toUpper());
        editor->setReadOnly(true);
        editor->setFocusPolicy(Qt::NoFocus);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(editor);
        layout->addWidget(label, row, 0);
        layout->addWidget(editor, row, 1);
        // These pairs are kept in construction order, and both reload() and editor() walk them.
        m_editors.append({ field, editor });
        ++row;
    }
    // Only the editor column stretches, so extra width goes to the values and not the captions.
    layout->setColumnStretch(1, 1);
    connect(dataSet, &DataSet::currentChanged, this, &TotalsBlock::reload);
    connect(dataSet, &DataSet::reset, this, &TotalsBlock::reload);
    // Only the current row is shown, so a change to any other row is ignored.
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        // m_dataSet is a QPointer and becomes null once the data set is destroyed, hence the
        // check.
        if (m_dataSet && row == m_dataSet->recNo())
            reload();
    });
    // The edits are filled once here, since no signal has arrived yet.
    reload();
}

QLineEdit* TotalsBlock::editor(const QString& field) const
{
    // The comparison ignores case, so "ara_toplam" finds the ARA_TOPLAM editor; the first match
    // wins and nullptr means no such field.
    for (const auto& e : m_editors)
        if (e.first.compare(field, Qt::CaseInsensitive) == 0)
            return e.second;
    return nullptr;
}

QString TotalsBlock::text(const QString& field) const
{
    const QLineEdit* e = editor(field);
    // An unknown field reads as an empty string, not as a failure.
    return e ? e->text() : QString();
}

void TotalsBlock::reload()
{
    // With no data set, an inactive one, or no current record (recNo() below 0), every editor is
    // cleared.
    const bool hasRow = m_dataSet && m_dataSet->isActive() && m_dataSet->recNo() >= 0;
    for (const auto& [field, editor] : std::as_const(m_editors)) {
        QString text;
        // A field the data set lacks also leaves its editor empty.
        if (hasRow && m_dataSet->fieldIndex(field) >= 0) {
            const QString plain = CellValues::plainNumber(m_dataSet->value(field));
            // When plainNumber gives empty text the editor stays blank; otherwise the ",0.00"
            // pattern gives grouped thousands and exactly two decimals.
            if (!plain.isEmpty())
                text = FormatSettings::global().formatDecimal(plain, QStringLiteral(",0.00"));
        }
        // setText runs even with empty text, so values from the previously shown row never linger.
        editor->setText(text);
    }
}
