#include "masterdata/frm_excel.h"

#include "data/company.h"
#include "data/frm_datamodule.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "db/transaction.h"
#include "platform/format_settings.h"
#include "platform/program_name.h"
#include "ui/cell_values.h"
#include "ui/error_display.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"
#include "xls/xls_reader.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

const QString kStokKodu = QStringLiteral("Stok Kodu");
const QString kStokAdi = QStringLiteral("Stok Adı");
const QString kKdv = QStringLiteral("Kdv Oranı");
const QString kBirim = QStringLiteral("Birim");
const QString kBirimFiyat = QStringLiteral("Birim Fiyat");

// The hourglass for as long as the import reads; put back before any message is shown.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Stops the run with a message that says where in the workbook it stopped.
class ImportStopped : public AppError {
public:
    using AppError::AppError;
};

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A number the way the program writes one: no grouping, the decimal separator, at most 15
// significant digits. Whole numbers are written out in full as far as a double holds them
// exactly, so a numeric product code such as a barcode keeps all its digits.
QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    QString text;
    if (value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0)
        text = QString::number(qint64(value));
    else
        text = QString::number(value, 'g', 15);
    text.replace(u'.', FormatSettings::global().decimalSeparator());
    return text;
}

} // namespace

QString excelColumnName(int column)
{
    QString name;
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

TFrm_Excel::TFrm_Excel(Company& company, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_company(company)
{
    setObjectName(QStringLiteral("Frm_Excel"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Excel'den Veri Al")));

    auto* columns = new QGridLayout;
    auto* firstRow = new QGridLayout;
    auto* count = new QGridLayout;
    const auto addRow = [this](QGridLayout* grid, const QString& caption, QSpinBox* box) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
    };
    // The code and name columns must exist; the other three have no lower limit, as before.
    m_codeColumn = addSpinBox(QStringLiteral("stokKoduKolon"), 1, 1);
    m_nameColumn = addSpinBox(QStringLiteral("stokAdiKolon"), 2, 1);
    m_vatColumn = addSpinBox(QStringLiteral("kdvKolon"), 3, INT_MIN);
    m_unitColumn = addSpinBox(QStringLiteral("birimKolon"), 4, INT_MIN);
    m_priceColumn = addSpinBox(QStringLiteral("birimFiyatKolon"), 5, INT_MIN);
    m_firstRow = addSpinBox(QStringLiteral("baslangicSatir"), 1, 1);
    m_rowCount = addSpinBox(QStringLiteral("kayitSayisi"), 1, 1);
    addRow(columns, QStringLiteral("Stok Kodu Kolon No"), m_codeColumn);
    addRow(columns, QStringLiteral("Stok Adı Kolon No"), m_nameColumn);
    addRow(columns, QStringLiteral("Kdv Oranı Kolon No"), m_vatColumn);
    addRow(columns, QStringLiteral("Birim Kolon No"), m_unitColumn);
    addRow(columns, QStringLiteral("Birim Fiyat Kolon No"), m_priceColumn);
    addRow(firstRow, QStringLiteral("Aktarıma Başlanacak \nSatır No"), m_firstRow);
    addRow(count, QStringLiteral("Aktarım Yapılacak\nKayıt Sayısı :"), m_rowCount);
    for (QGridLayout* grid : { columns, firstRow, count }) {
        grid->setColumnMinimumWidth(0, 150);
        grid->setColumnStretch(1, 1);
    }

    m_importButton = new QPushButton(QStringLiteral("Excel'den Aktar"), this);
    m_importButton->setObjectName(QStringLiteral("cxButton1"));
    m_closeButton = new QPushButton(QStringLiteral("Kapat"), this);
    m_closeButton->setObjectName(QStringLiteral("cxButton2"));
    // Enter is no command of this form: neither button is pressed by it from a spin box.
    for (QPushButton* b : { m_importButton, m_closeButton }) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(110);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_importButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addLayout(columns);
    layout->addWidget(separator(this));
    layout->addLayout(firstRow);
    layout->addWidget(separator(this));
    layout->addLayout(count);
    layout->addWidget(separator(this));
    layout->addLayout(buttons);

    // The price column comes last, after the buttons.
    const QList<QWidget*> chain { m_codeColumn, m_nameColumn, m_vatColumn, m_unitColumn, m_firstRow, m_rowCount,
        m_importButton, m_closeButton, m_priceColumn };
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    setFixedSize(QSize(320, 0).expandedTo(sizeHint()));
    // Left unplaced, the dialog is centred on its parent's window when shown.

    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    connect(m_importButton, &QPushButton::clicked, this, [this] { importWorkbook(); });
    connect(m_closeButton, &QPushButton::clicked, this, &TFrm_Excel::closeForm);
}

TFrm_Excel::~TFrm_Excel()
{
}

QSpinBox* TFrm_Excel::addSpinBox(const QString& objectName, int value, int minimum)
{
    auto* box = new QSpinBox(this);
    box->setObjectName(objectName);
    box->setRange(minimum, INT_MAX);
    box->setValue(value);
    return box;
}

void TFrm_Excel::open(Company& company, QWidget* parent)
{
    QPointer<TFrm_Excel> form = new TFrm_Excel(company, parent);
    ModalRunner::exec(form);
    delete form.data();
}

bool TFrm_Excel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Excel::closeForm()
{
    reject();
}

QString TFrm_Excel::place(qint64 row, const QString& caption, int column)
{
    return QStringLiteral("Satır %1, %2 sütunu (%3)").arg(row).arg(caption, excelColumnName(column));
}

QString TFrm_Excel::cellText(const XlsReader& reader, qint64 row, int column)
{
    // Rows and columns count from 1 here, as the spreadsheet shows them; the reader counts
    // from 0. Past the sheet's end every cell is empty.
    if (row > INT_MAX)
        return QString();
    const XlsReader::Cell cell = reader.cell(int(row - 1), column - 1);
    const FormatSettings& formats = FormatSettings::global();
    switch (cell.type) {
    case XlsReader::Cell::Empty:
        return QString();
    case XlsReader::Cell::Integer:
        return QString::number(cell.value.toLongLong());
    case XlsReader::Cell::Double:
        return numberText(cell.value.toDouble());
    case XlsReader::Cell::Text:
        return cell.value.toString();
    case XlsReader::Cell::Date:
        return formats.dateToText(cell.value.toDate());
    case XlsReader::Cell::DateTime: {
        // A date and time at midnight is written as the date alone.
        const QDateTime at = cell.value.toDateTime();
        if (at.time() == QTime(0, 0))
            return formats.dateToText(at.date());
        return formats.dateToText(at.date()) + u' ' + formats.timeToText(at.time());
    }
    case XlsReader::Cell::Time:
        return formats.timeToText(cell.value.toTime());
    }
    return QString();
}

QString TFrm_Excel::setFieldText(int field, const QString& text)
{
    DataSet* products = m_company.data().Tbl_Stok_Kart;
    const ColumnInfo::Kind kind = products->column(field).kind;
    // The text is read as a value of the column's kind with the program's separators
    // ("12,5"), as a grid cell reads what is typed; the engine would not take a decimal comma.
    const std::optional<QVariant> value = CellValues::parse(text, kind);
    if (!value) {
        if (kind == ColumnInfo::Kind::Integer)
            return QStringLiteral("\"%1\" bir tam sayı değil.").arg(text);
        if (CellValues::isNumberKind(kind))
            return QStringLiteral("\"%1\" bir sayı değil.").arg(text);
        return QStringLiteral("\"%1\" bu sütuna yazılamaz.").arg(text);
    }
    products->setValue(field, *value);
    return QString();
}

bool TFrm_Excel::importWorkbook()
{
    if (m_rowCount->value() <= 0) {
        MessageService::show(this, QStringLiteral("Aktarım Yapılacak Kayıt Sayısını Seçiniz !"), QString(),
            MessageService::Icon::Warning);
        return false;
    }

    MessageService::FileRequest request;
    request.save = false;
    request.filter = QStringLiteral("*.xls");
    request.defaultSuffix = QStringLiteral("xls");
    const QString fileName = MessageService::fileName(this, request);
    if (fileName.isEmpty())
        return false;

    // The hourglass and the progress window are gone before an error or the closing word shows.
    const bool imported = ErrorDisplay::run(this, [&] {
        WaitCursor wait;
        XlsReader reader;
        QString openError;
        if (!reader.open(fileName, &openError))
            throw AppError(openError);

        DataSet* products = m_company.data().Tbl_Stok_Kart;
        std::unique_ptr<QProgressDialog> progress;
        // The products form holds the list open; an edit left there is written before our rows.
        if (!products->isActive())
            products->open();
        products->applyUpdates();
        const auto fieldIndex = [products](const QString& name) {
            const int index = products->fieldIndex(name);
            if (index < 0)
                throw AppError(QStringLiteral("%1 veri kümesinde %2 sütunu yok.").arg(products->objectName(), name));
            return index;
        };
        const int stokKodu = fieldIndex(QStringLiteral("STOK_KODU"));
        const int stokAdi = fieldIndex(QStringLiteral("STOK_ADI"));
        const int kdv = fieldIndex(QStringLiteral("KDV"));
        const int birim = fieldIndex(QStringLiteral("BIRIM"));
        const int birimFiyat = fieldIndex(QStringLiteral("BIRIM_FIYAT"));

        // The products grid catches up once at the end instead of following every new row.
        ControlsDisabled quietGrid(products);
        const qint64 first = m_firstRow->value();
        const qint64 last = qint64(m_rowCount->value()) + 1;
        // Rows past the sheet's end hold no name, so they would add nothing.
        const qint64 end = std::min(last, qint64(reader.rowCount()));
        const qint64 total = std::max<qint64>(0, end - first + 1);
        if (total > m_progressThreshold) {
            // A long list: the window keeps painting and shows how far it got, but takes no
            // clicks until the run is over.
            progress = std::make_unique<QProgressDialog>(this);
            progress->setWindowTitle(windowTitle());
            progress->setLabelText(QStringLiteral("Ürünler aktarılıyor..."));
            progress->setCancelButton(nullptr);
            progress->setRange(0, int(total));
            progress->setMinimumDuration(0);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->setValue(0);
            progress->show();
        }

        for (qint64 row = first; row <= end; ++row) {
            if (progress && (row - first) % m_progressStep == 0) {
                const int done = int(row - first);
                progress->setValue(done);
                Q_EMIT progressChanged(done, int(total));
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            // The column numbers are read for every row, as they always were.
            const int kodCol = m_codeColumn->value();
            const int adCol = m_nameColumn->value();
            const int kdvCol = m_vatColumn->value();
            const int birimCol = m_unitColumn->value();
            const int fiyatCol = m_priceColumn->value();

            if (cellText(reader, row, adCol).isEmpty())
                continue;

            // A cell its column cannot take stops the run here with where it stood and what it
            // held, rather than the engine's bare conversion error; the record being filled
            // is left unposted, so the products form's "Kaydet" writes it with what it has
            // and its "İptal" drops it.
            const auto store = [&](int field, const QString& caption, int column) {
                if (column < 1)
                    throw ImportStopped { QStringLiteral("Satır %1, %2 sütunu: %3 bir sütun numarası değil; "
                                                         "sütunlar 1'den (A) başlar.")
                                              .arg(row)
                                              .arg(caption)
                                              .arg(column) };
                const QString refused = setFieldText(field, cellText(reader, row, column));
                if (!refused.isEmpty())
                    throw ImportStopped { place(row, caption, column) + QStringLiteral(": ") + refused };
            };
            try {
                products->append();
                store(stokKodu, kStokKodu, kodCol);
                store(stokAdi, kStokAdi, adCol);
                store(kdv, kKdv, kdvCol);
                store(birim, kBirim, birimCol);
                store(birimFiyat, kBirimFiyat, fiyatCol);
                products->post();
            } catch (const DbError& e) {
                // A value the engine refused (too long a text, too large a number): the row
                // is named, the engine's words follow.
                throw ImportStopped { QStringLiteral("Satır %1 aktarılamadı: %2").arg(row).arg(e.message()) };
            }
        }
        if (progress) {
            progress->setValue(int(total));
            Q_EMIT progressChanged(int(total), int(total));
        }

        products->applyUpdates();
        // The imported products stay in the products form's transaction; what is pending in
        // the main one becomes permanent here.
        m_company.data().Transaction->commitRetaining();
    });
    if (!imported)
        return false;

    MessageService::show(
        this, QStringLiteral("Aktarım İşlemi Tamamlandı."), QStringLiteral("Bilgi"), MessageService::Icon::Information);
    accept();
    return true;
}
