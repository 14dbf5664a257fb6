/*
 * Builds the designer's side panels and dialogs: a decimal line edit, a property panel for the
 * selected objects or band, a tree of data fields and system expressions that can be dragged out,
 * and the page setup and printer offset dialogs. The property panel never changes a document
 * itself. Each control emits objectEdit or bandEdit with a label and a lambda that applies the
 * change, and the receiver applies it. The show methods fill the controls while m_updating is set,
 * so that filling does not come back as edits. DecimalEdit keeps its last committed value so that
 * a rejected entry can be reverted.
 */
#include "report/designer_panels.h"

#include "report/printer_offsets.h"
#include "report/report_data.h"
#include "report/report_engine.h"
#include "ui/modal_runner.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace report {

// ----------------------------------------------------------------------------------------------

DecimalEdit::DecimalEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Starts at 0, so text, m_value and m_previous are defined before any setValue from outside.
    setAlignment(Qt::AlignRight);
    setValue(0);
    connect(this, &QLineEdit::editingFinished, this, &DecimalEdit::commit);
}

// A programmatic value sets both m_value and m_previous, so a revert right after it returns to
// this same value. It never emits valueEdited.
void DecimalEdit::setValue(double value)
{
    m_value = value;
    m_previous = value;
    const QString text = decimalText(value);
    if (this->text() != text)
        setText(text);
    // Clearing the modified flag keeps commitPending from committing a value that was set from
    // code.
    setModified(false);
}

// Parses the text as it is now, not m_value, so it gives nullopt while the field holds unparseable
// text.
std::optional<double> DecimalEdit::value() const
{
    return parseDecimalText(text());
}

// Runs on editingFinished. For example, with m_value 10, typing 250 into the font size emits
// valueEdited(250); that handler rejects it and calls revert, which restores 10 from m_previous.
void DecimalEdit::commit()
{
    const std::optional<double> v = value();
    // Unparseable text is replaced by the last accepted value, and nothing is emitted.
    if (!v) {
        setValue(m_value);
        return;
    }
    if (*v == m_value) {
        setValue(m_value); // "12,50" back to "12,5"
        return;
    }
    // m_previous keeps the value before this edit, so a handler that rejects the new value can
    // revert to it.
    m_previous = m_value;
    m_value = *v;
    setModified(false);
    Q_EMIT valueEdited(*v);
}

void DecimalEdit::revert()
{
    setValue(m_previous);
}

// ----------------------------------------------------------------------------------------------

namespace {

QString colorStyle(const QColor& c)
{
    // An invalid colour yields an empty style sheet, which clears any colour left from an earlier
    // selection.
    if (!c.isValid())
        return {};
    // The text turns white on dark backgrounds (lightness below 128) and black otherwise, so the
    // label stays readable.
    return QStringLiteral("QPushButton { background-color: %1; color: %2; }")
        .arg(c.name(), c.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black"));
}

// Changes the button only when its state differs from the wanted one.
void setChecked(QAbstractButton* b, bool on)
{
    if (b->isChecked() != on)
        b->setChecked(on);
}

void setComboData(QComboBox* combo, const QVariant& data)
{
    // Data that no item carries leaves the combo on its previous entry.
    const int i = combo->findData(data);
    if (i >= 0 && combo->currentIndex() != i)
        combo->setCurrentIndex(i);
}

} // namespace

PropertyPanel::PropertyPanel(QWidget* parent)
    : QWidget(parent)
{
    // Each group is created hidden-by-use: the show methods decide which groups appear for a page,
    // an object type or a band.
    setObjectName(QStringLiteral("propertyPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("propertyTitle"));
    QFont tf = m_title->font();
    tf.setBold(true);
    m_title->setFont(tf);
    layout->addWidget(m_title);
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);

    // Position and size.
    m_geometryGroup = group(QStringLiteral("Konum ve Boyut (mm)"), QStringLiteral("geometryGroup"));
    auto* g = new QGridLayout(m_geometryGroup);
    static const char* const names[] = { "editX", "editY", "editW", "editH" };
    static const char* const captions[] = { "X", "Y", "Genişlik", "Yükseklik" };
    // Four edits, two per row: row i/2, label in column (i%2)*2 and the edit beside it. For
    // example, i = 3 (height) goes to row 1, label column 2, edit column 3. i is captured so
    // emitGeometry knows which coordinate changed.
    for (int i = 0; i < 4; ++i) {
        m_geometry[i] = new DecimalEdit(m_geometryGroup);
        m_geometry[i]->setObjectName(QLatin1String(names[i]));
        g->addWidget(new QLabel(QString::fromUtf8(captions[i]), m_geometryGroup), i / 2, (i % 2) * 2);
        g->addWidget(m_geometry[i], i / 2, (i % 2) * 2 + 1);
        connect(m_geometry[i], &DecimalEdit::valueEdited, this, [this, i](double v) { emitGeometry(i, v); });
    }
    layout->addWidget(m_geometryGroup);

    // Text.
    m_textGroup = group(QStringLiteral("Metin"), QStringLiteral("textGroup"));
    auto* tl = new QVBoxLayout(m_textGroup);
    m_text = new QPlainTextEdit(m_textGroup);
    m_text->setObjectName(QStringLiteral("editText"));
    m_text->setTabChangesFocus(true);
    m_text->setFixedHeight(70);
    m_text->setToolTip(QStringLiteral(
        "Sabit yazı ve köşeli parantez içinde ifadeler: [FRU.\"UNVANI\"], [PAGE], [SUM(FRA.\"TUTAR\")]"));
    tl->addWidget(m_text);
    // Emits on every keystroke. This is the only edit that passes a merge key, built from the key
    // showObject received.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        const QString t = m_text->toPlainText();
        emitObject(
            QStringLiteral("Metin"), [t](ReportObject& o) { o.text = t; }, QStringLiteral("text:") + m_key);
    });
    layout->addWidget(m_textGroup);

    // Font.
    m_fontGroup = group(QStringLiteral("Yazı Tipi"), QStringLiteral("fontGroup"));
    auto* fl = new QGridLayout(m_fontGroup);
    m_fontFamily = new QFontComboBox(m_fontGroup);
    m_fontFamily->setObjectName(QStringLiteral("fontFamily"));
    m_fontFamily->setMinimumWidth(60);
    fl->addWidget(m_fontFamily, 0, 0, 1, 4);
    m_fontSize = new DecimalEdit(m_fontGroup);
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    m_fontSize->setToolTip(QStringLiteral("Punto"));
    m_fontSize->setMaximumWidth(56);
    fl->addWidget(m_fontSize, 1, 0);
    // b is taken by reference so the member pointer itself is set. col places the button after the
    // size edit in row 1.
    auto styleButton = [&](QToolButton*& b, const QString& name, const QString& text, const QString& tip, int col) {
        b = new QToolButton(m_fontGroup);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setCheckable(true);
        fl->addWidget(b, 1, col);
    };
    styleButton(m_bold, QStringLiteral("fontBold"), QStringLiteral("K"), QStringLiteral("Kalın"), 1);
    styleButton(m_italic, QStringLiteral("fontItalic"), QStringLiteral("İ"), QStringLiteral("İtalik"), 2);
    styleButton(m_underline, QStringLiteral("fontUnderline"), QStringLiteral("A"), QStringLiteral("Altı çizili"), 3);
    // Each style button shows its own style in its own font.
    QFont bf = m_bold->font();
    bf.setBold(true);
    m_bold->setFont(bf);
    QFont itf = m_italic->font();
    itf.setItalic(true);
    m_italic->setFont(itf);
    QFont uf = m_underline->font();
    uf.setUnderline(true);
    m_underline->setFont(uf);
    layout->addWidget(m_fontGroup);
    connect(m_fontFamily, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (m_updating)
            return;
        const QString family = f.family();
        emitObject(QStringLiteral("Yazı tipi"), [family](ReportObject& o) { o.font.family = family; });
    });
    // Accepted sizes are above 0 up to 200. Anything else reverts the edit to its previous value
    // and emits nothing.
    connect(m_fontSize, &DecimalEdit::valueEdited, this, [this](double v) {
        if (v <= 0 || v > 200) {
            m_fontSize->revert();
            return;
        }
        emitObject(QStringLiteral("Yazı boyu"), [v](ReportObject& o) { o.font.pointSize = v; });
    });
    // These toggles rely on emitObject's m_updating check, since showObject sets the same buttons.
    connect(m_bold, &QToolButton::toggled, this,
        [this](bool on) { emitObject(QStringLiteral("Kalın"), [on](ReportObject& o) { o.font.bold = on; }); });
    connect(m_italic, &QToolButton::toggled, this,
        [this](bool on) { emitObject(QStringLiteral("İtalik"), [on](ReportObject& o) { o.font.italic = on; }); });
    connect(m_underline, &QToolButton::toggled, this, [this](bool on) {
        emitObject(QStringLiteral("Altı çizili"), [on](ReportObject& o) { o.font.underline = on; });
    });

    // Alignment.
    m_alignGroup = group(QStringLiteral("Hizalama"), QStringLiteral("alignGroup"));
    auto* al = new QFormLayout(m_alignGroup);
    m_alignH = new QComboBox(m_alignGroup);
    m_alignH->setObjectName(QStringLiteral("alignH"));
    // Items carry Qt alignment flags as int data, and emitAlignment ORs the two combos' flags
    // together.
    m_alignH->addItem(QStringLiteral("Sola"), int(Qt::AlignLeft));
    m_alignH->addItem(QStringLiteral("Ortaya"), int(Qt::AlignHCenter));
    m_alignH->addItem(QStringLiteral("Sağa"), int(Qt::AlignRight));
    m_alignH->addItem(QStringLiteral("İki yana"), int(Qt::AlignJustify));
    m_alignV = new QComboBox(m_alignGroup);
    m_alignV->setObjectName(QStringLiteral("alignV"));
    m_alignV->addItem(QStringLiteral("Üste"), int(Qt::AlignTop));
    m_alignV->addItem(QStringLiteral("Ortaya"), int(Qt::AlignVCenter));
    m_alignV->addItem(QStringLiteral("Alta"), int(Qt::AlignBottom));
    m_wordWrap = new QCheckBox(QStringLiteral("Satır kaydır"), m_alignGroup);
    m_wordWrap->setObjectName(QStringLiteral("wordWrap"));
    al->addRow(QStringLiteral("Yatay"), m_alignH);
    al->addRow(QStringLiteral("Dikey"), m_alignV);
    al->addRow(m_wordWrap);
    layout->addWidget(m_alignGroup);
    // setComboData in showObject also fires currentIndexChanged, which emitAlignment ignores while
    // m_updating is set.
    connect(m_alignH, &QComboBox::currentIndexChanged, this, &PropertyPanel::emitAlignment);
    connect(m_alignV, &QComboBox::currentIndexChanged, this, &PropertyPanel::emitAlignment);
    connect(m_wordWrap, &QCheckBox::toggled, this,
        [this](bool on) { emitObject(QStringLiteral("Satır kaydırma"), [on](ReportObject& o) { o.wordWrap = on; }); });

    // Frame.
    m_frameGroup = group(QStringLiteral("Çerçeve"), QStringLiteral("frameGroup"));
    auto* frl = new QGridLayout(m_frameGroup);
    static const char* const sideNames[] = { "frameLeft", "frameTop", "frameRight", "frameBottom" };
    static const char* const sideCaptions[] = { "Sol", "Üst", "Sağ", "Alt" };
    // The side order left, top, right, bottom matches the pointer array in the lambda, so index i
    // sets the side of the box that was toggled.
    for (int i = 0; i < 4; ++i) {
        m_frameSides[i] = new QCheckBox(QString::fromUtf8(sideCaptions[i]), m_frameGroup);
        m_frameSides[i]->setObjectName(QLatin1String(sideNames[i]));
        frl->addWidget(m_frameSides[i], 0, i);
        connect(m_frameSides[i], &QCheckBox::toggled, this, [this, i](bool on) {
            emitObject(QStringLiteral("Çerçeve"), [i, on](ReportObject& o) {
                bool* sides[] = { &o.frame.left, &o.frame.top, &o.frame.right, &o.frame.bottom };
                *sides[i] = on;
            });
        });
    }
    m_frameWidth = new DecimalEdit(m_frameGroup);
    m_frameWidth->setObjectName(QStringLiteral("frameWidth"));
    frl->addWidget(new QLabel(QStringLiteral("Kalınlık (mm)"), m_frameGroup), 1, 0, 1, 2);
    frl->addWidget(m_frameWidth, 1, 2, 1, 2);
    layout->addWidget(m_frameGroup);
    // Frame width is accepted from 0 to 10 mm inclusive.
    connect(m_frameWidth, &DecimalEdit::valueEdited, this, [this](double v) {
        if (v < 0 || v > 10) {
            m_frameWidth->revert();
            return;
        }
        emitObject(QStringLiteral("Çerçeve kalınlığı"), [v](ReportObject& o) { o.frame.widthMm = v; });
    });

    // Display format.
    m_formatGroup = group(QStringLiteral("Biçim"), QStringLiteral("formatGroup"));
    auto* fml = new QFormLayout(m_formatGroup);
    m_formatKind = new QComboBox(m_formatGroup);
    m_formatKind->setObjectName(QStringLiteral("formatKind"));
    m_formatKind->addItem(QStringLiteral("Yok"), int(FormatKind::None));
    m_formatKind->addItem(QStringLiteral("Sayı"), int(FormatKind::Number));
    m_formatKind->addItem(QStringLiteral("Tarih"), int(FormatKind::Date));
    m_formatKind->addItem(QStringLiteral("Saat"), int(FormatKind::Time));
    m_formatPattern = new QComboBox(m_formatGroup);
    m_formatPattern->setObjectName(QStringLiteral("formatPattern"));
    m_formatPattern->setEditable(true);
    m_formatPattern->setInsertPolicy(QComboBox::NoInsert);
    // The first, empty entry means no pattern. The combo is editable, but typed patterns are not
    // added to the list.
    m_formatPattern->addItems(
        { QString(), QStringLiteral("#,##0.00"), QStringLiteral("#,##0"), QStringLiteral("#,##0.000"),
            QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm"), QStringLiteral("HH:mm:ss") });
    fml->addRow(QStringLiteral("Tür"), m_formatKind);
    fml->addRow(QStringLiteral("Kalıp"), m_formatPattern);
    layout->addWidget(m_formatGroup);
    connect(m_formatKind, &QComboBox::currentIndexChanged, this, [this] {
        const auto kind = FormatKind(m_formatKind->currentData().toInt());
        emitObject(QStringLiteral("Biçim türü"), [kind](ReportObject& o) { o.formatKind = kind; });
    });
    // The pattern is sent both when an entry is picked and when typing finishes, and both cases
    // read currentText.
    auto emitPattern = [this] {
        const QString f = m_formatPattern->currentText();
        emitObject(QStringLiteral("Biçim kalıbı"), [f](ReportObject& o) { o.format = f; });
    };
    connect(m_formatPattern, &QComboBox::activated, this, emitPattern);
    connect(m_formatPattern->lineEdit(), &QLineEdit::editingFinished, this, emitPattern);

    // Lines and colours.
    m_lineGroup = group(QStringLiteral("Çizgi ve Renk"), QStringLiteral("lineGroup"));
    auto* ll = new QGridLayout(m_lineGroup);
    m_lineWidth = new DecimalEdit(m_lineGroup);
    m_lineWidth->setObjectName(QStringLiteral("lineWidth"));
    ll->addWidget(new QLabel(QStringLiteral("Çizgi kalınlığı (mm)"), m_lineGroup), 0, 0);
    ll->addWidget(m_lineWidth, 0, 1, 1, 2);
    m_colorButton = new QPushButton(QStringLiteral("Renk..."), m_lineGroup);
    m_colorButton->setObjectName(QStringLiteral("colorButton"));
    m_fillButton = new QPushButton(QStringLiteral("Dolgu..."), m_lineGroup);
    m_fillButton->setObjectName(QStringLiteral("fillButton"));
    m_noFillButton = new QToolButton(m_lineGroup);
    m_noFillButton->setObjectName(QStringLiteral("noFillButton"));
    m_noFillButton->setText(QStringLiteral("✕"));
    m_noFillButton->setToolTip(QStringLiteral("Dolgu yok"));
    ll->addWidget(m_colorButton, 1, 0);
    ll->addWidget(m_fillButton, 1, 1);
    ll->addWidget(m_noFillButton, 1, 2);
    layout->addWidget(m_lineGroup);
    // Line width has the same 0–10 mm range as the frame width.
    connect(m_lineWidth, &DecimalEdit::valueEdited, this, [this](double v) {
        if (v < 0 || v > 10) {
            m_lineWidth->revert();
            return;
        }
        emitObject(QStringLiteral("Çizgi kalınlığı"), [v](ReportObject& o) { o.lineWidthMm = v; });
    });
    connect(m_colorButton, &QPushButton::clicked, this, [this] { chooseColor(false); });
    connect(m_fillButton, &QPushButton::clicked, this, [this] { chooseColor(true); });
    // An invalid QColor stands for no fill. showObject enables this button only while a fill is
    // set.
    connect(m_noFillButton, &QToolButton::clicked, this,
        [this] { emitObject(QStringLiteral("Dolgu yok"), [](ReportObject& o) { o.fill = QColor(); }); });

    // Band.
    m_bandGroup = group(QStringLiteral("Bant"), QStringLiteral("bandGroup"));
    auto* bl = new QFormLayout(m_bandGroup);
    m_bandType = new QLabel(m_bandGroup);
    m_bandHeight = new DecimalEdit(m_bandGroup);
    m_bandHeight->setObjectName(QStringLiteral("bandHeight"));
    m_bandDataSet = new QComboBox(m_bandGroup);
    m_bandDataSet->setObjectName(QStringLiteral("bandDataSet"));
    m_onFirstPage = new QCheckBox(QStringLiteral("İlk sayfada basılır"), m_bandGroup);
    m_onFirstPage->setObjectName(QStringLiteral("onFirstPage"));
    m_onLastPage = new QCheckBox(QStringLiteral("Son sayfada basılır"), m_bandGroup);
    m_onLastPage->setObjectName(QStringLiteral("onLastPage"));
    bl->addRow(QStringLiteral("Tür"), m_bandType);
    bl->addRow(QStringLiteral("Yükseklik (mm)"), m_bandHeight);
    bl->addRow(QStringLiteral("Veri"), m_bandDataSet);
    bl->addRow(m_onFirstPage);
    bl->addRow(m_onLastPage);
    layout->addWidget(m_bandGroup);
    // valueEdited comes only from user commits, never from setValue, so no m_updating check is
    // needed here.
    connect(m_bandHeight, &DecimalEdit::valueEdited, this,
        [this](double v) { Q_EMIT bandEdit(QStringLiteral("Bant yüksekliği"), [v](Band& b) { b.heightMm = v; }); });
    // showBand's clear and addItem calls fire this signal, hence the check. The data is the data
    // set name, and it is empty for the none entry.
    connect(m_bandDataSet, &QComboBox::currentIndexChanged, this, [this] {
        if (m_updating)
            return;
        const QString ds = m_bandDataSet->currentData().toString();
        Q_EMIT bandEdit(QStringLiteral("Bant verisi"), [ds](Band& b) { b.dataSet = ds; });
    });
    connect(m_onFirstPage, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            Q_EMIT bandEdit(QStringLiteral("İlk sayfa"), [on](Band& b) { b.onFirstPage = on; });
    });
    connect(m_onLastPage, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            Q_EMIT bandEdit(QStringLiteral("Son sayfa"), [on](Band& b) { b.onLastPage = on; });
    });

    layout->addStretch(1);
    // The panel starts showing a default page until a selection arrives.
    showNothing(PageSetup());
}

QGroupBox* PropertyPanel::group(const QString& title, const QString& name)
{
    // The box is parented to the panel but is laid out only where the constructor adds it.
    auto* box = new QGroupBox(title, this);
    box->setObjectName(name);
    return box;
}

void PropertyPanel::emitObject(const QString& label, const ObjectEdit& edit, const QString& mergeKey)
{
    // This is the single guard that keeps show* from turning control updates into document edits.
    if (!m_updating)
        Q_EMIT objectEdit(label, edit, mergeKey);
}

// coord 0–3 stands for x, y, width, height. moveLeft and moveTop keep the size, while setWidth and
// setHeight keep the top-left corner. For example, (10, 20, 30, 5) with X edited to 15 becomes
// (15, 20, 30, 5). m_type comes from the last showObject.
void PropertyPanel::emitGeometry(int coord, double v)
{
    // Sizes cannot be negative; a line's may be (it runs upwards).
    if (coord >= 2 && v < 0 && m_type != ObjectType::Line) {
        m_geometry[coord]->revert();
        return;
    }
    static const char* const labels[] = { "Konum", "Konum", "Boyut", "Boyut" };
    emitObject(QString::fromUtf8(labels[coord]), [coord, v](ReportObject& o) {
        QRectF& g = o.geometry;
        switch (coord) {
        case 0:
            g.moveLeft(v);
            break;
        case 1:
            g.moveTop(v);
            break;
        case 2:
            g.setWidth(v);
            break;
        case 3:
            g.setHeight(v);
            break;
        }
    });
}

void PropertyPanel::emitAlignment()
{
    if (m_updating)
        return;
    // For example, choosing the centre horizontal entry and the bottom vertical entry gives
    // AlignHCenter | AlignBottom.
    const Qt::Alignment a
        = Qt::Alignment(m_alignH->currentData().toInt()) | Qt::Alignment(m_alignV->currentData().toInt());
    emitObject(QStringLiteral("Hizalama"), [a](ReportObject& o) { o.alignment = a; });
}

void PropertyPanel::chooseColor(bool fill)
{
    // A fill starts from the current fill, or from white when the object has none. The text or
    // line colour starts from m_color, which showObject stored.
    QColorDialog dialog(fill ? (m_fill.isValid() ? m_fill : QColor(Qt::white)) : m_color, this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setWindowTitle(fill ? QStringLiteral("Dolgu Rengi") : QStringLiteral("Renk"));
    // Any result other than Accepted leaves the object unchanged.
    if (ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    const QColor c = dialog.currentColor();
    if (fill)
        emitObject(QStringLiteral("Dolgu rengi"), [c](ReportObject& o) { o.fill = c; });
    else
        emitObject(QStringLiteral("Renk"), [c](ReportObject& o) { o.color = c; });
}

void PropertyPanel::showNothing(const PageSetup& page)
{
    // Clearing m_key means no merge key refers to an earlier selection. Every group is hidden, so
    // only the page summary shows.
    m_updating = true;
    m_key.clear();
    m_title->setText(QStringLiteral("Sayfa"));
    m_hint->setText(
        QStringLiteral("%1 × %2 mm, kenar boşlukları sol %3, üst %4, sağ %5, alt %6 mm.\n\n"
                       "Bir nesne ya da bant seçin; alanları \"Veri\" listesinden bantların üzerine sürükleyin.")
            .arg(decimalText(page.widthMm), decimalText(page.heightMm), decimalText(page.leftMm),
                decimalText(page.topMm), decimalText(page.rightMm), decimalText(page.bottomMm)));
    m_hint->show();
    for (QGroupBox* g : { m_geometryGroup, m_textGroup, m_fontGroup, m_alignGroup, m_frameGroup, m_formatGroup,
             m_lineGroup, m_bandGroup })
        g->hide();
    m_updating = false;
}

// Shows one object's values. With count above 1 the title gives the count and the hint says edits
// reach every selected object. m_type, m_color and m_fill are cached for emitGeometry and
// chooseColor.
void PropertyPanel::showObject(const ReportObject& o, int count, const QString& where, const QString& key)
{
    m_updating = true;
    m_key = key;
    m_type = o.type;
    m_color = o.color;
    m_fill = o.fill;
    static const char* const typeNames[] = { "Metin", "Çizgi", "Dikdörtgen", "Resim" };
    const QString type = QString::fromUtf8(typeNames[int(o.type)]);
    m_title->setText(
        count > 1 ? QStringLiteral("%1 nesne seçili").arg(count) : QStringLiteral("%1 — %2").arg(type, where));
    m_hint->setVisible(count > 1);
    m_hint->setText(QStringLiteral("Değişiklikler seçili nesnelerin hepsine uygulanır."));

    const double values[] = { o.geometry.x(), o.geometry.y(), o.geometry.width(), o.geometry.height() };
    for (int i = 0; i < 4; ++i)
        m_geometry[i]->setValue(values[i]);
    m_geometryGroup->show();

    // Geometry is always shown. Text shows every group, a picture shows only text, and lines and
    // rectangles show only the line-and-colour group.
    const bool text = o.type == ObjectType::Text;
    // A picture's text names the column its image comes from, when it has one.
    m_textGroup->setVisible(text || o.type == ObjectType::Picture);
    m_fontGroup->setVisible(text);
    m_alignGroup->setVisible(text);
    m_frameGroup->setVisible(text);
    m_formatGroup->setVisible(text);
    m_lineGroup->setVisible(o.type != ObjectType::Picture);
    m_bandGroup->hide();

    if (m_text->toPlainText() != o.text)
        m_text->setPlainText(o.text);
    if (m_fontFamily->currentFont().family() != o.font.family)
        m_fontFamily->setCurrentFont(QFont(o.font.family));
    m_fontSize->setValue(o.font.pointSize);
    setChecked(m_bold, o.font.bold);
    setChecked(m_italic, o.font.italic);
    setChecked(m_underline, o.font.underline);
    // Alignment is split into horizontal and vertical bits, and a missing part shows as left or
    // vertical centre. For example, AlignRight alone selects right with vertical centre.
    const int h = int(o.alignment & (Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify));
    const int v = int(o.alignment & (Qt::AlignTop | Qt::AlignVCenter | Qt::AlignBottom));
    setComboData(m_alignH, h ? h : int(Qt::AlignLeft));
    setComboData(m_alignV, v ? v : int(Qt::AlignVCenter));
    setChecked(m_wordWrap, o.wordWrap);
    const bool sides[] = { o.frame.left, o.frame.top, o.frame.right, o.frame.bottom };
    for (int i = 0; i < 4; ++i)
        setChecked(m_frameSides[i], sides[i]);
    m_frameWidth->setValue(o.frame.widthMm);
    setComboData(m_formatKind, int(o.formatKind));
    if (m_formatPattern->currentText() != o.format)
        m_formatPattern->setEditText(o.format);
    m_lineWidth->setValue(o.lineWidthMm);
    // The same colour edit is labelled as text colour for text and as line colour for every other
    // type.
    m_colorButton->setText(
        o.type == ObjectType::Text ? QStringLiteral("Yazı rengi...") : QStringLiteral("Çizgi rengi..."));
    m_colorButton->setStyleSheet(colorStyle(o.color));
    // Lines have no fill, so both fill buttons are hidden for them.
    m_fillButton->setVisible(o.type != ObjectType::Line);
    m_noFillButton->setVisible(o.type != ObjectType::Line);
    m_fillButton->setStyleSheet(colorStyle(o.fill));
    m_noFillButton->setEnabled(o.fill.isValid());
    m_updating = false;
}

void PropertyPanel::showBand(const Band& band, const QStringList& dataSets)
{
    // Shows one band: every object group is hidden and the band group is shown.
    m_updating = true;
    m_key.clear();
    m_title->setText(QStringLiteral("Bant — %1").arg(bandTypeCaption(band.type)));
    m_hint->hide();
    for (QGroupBox* g :
        { m_geometryGroup, m_textGroup, m_fontGroup, m_alignGroup, m_frameGroup, m_formatGroup, m_lineGroup })
        g->hide();
    m_bandGroup->show();
    m_bandType->setText(bandTypeCaption(band.type));
    m_bandHeight->setValue(band.heightMm);

    // The band's own data set is added when the caller's list lacks it (compared
    // case-insensitively), so the combo can still show it.
    QStringList names = dataSets;
    if (!band.dataSet.isEmpty() && !names.contains(band.dataSet, Qt::CaseInsensitive))
        names.append(band.dataSet); // kept even when the caller has not bound it
    m_bandDataSet->clear();
    m_bandDataSet->addItem(QStringLiteral("(yok)"), QString());
    for (const QString& n : names)
        m_bandDataSet->addItem(n, n);
    // Index 0 is the none entry. A case-insensitive match picks the last matching item. For
    // example, with the list {FRU, FRA} and a band set to "frx", frx is appended and index 3 is
    // chosen.
    int index = 0;
    for (int i = 1; i < m_bandDataSet->count(); ++i)
        if (m_bandDataSet->itemData(i).toString().compare(band.dataSet, Qt::CaseInsensitive) == 0)
            index = i;
    m_bandDataSet->setCurrentIndex(index);

    // The first/last page flags are set for every band but are shown only for page header and
    // footer bands.
    const bool pageBand = band.type == BandType::PageHeader || band.type == BandType::PageFooter;
    m_onFirstPage->setVisible(pageBand);
    m_onLastPage->setVisible(pageBand);
    setChecked(m_onFirstPage, band.onFirstPage);
    setChecked(m_onLastPage, band.onLastPage);
    m_updating = false;
}

void PropertyPanel::focusText()
{
    // Does nothing unless the text group is visible, that is, for text and pictures. selectAll
    // makes typing replace the whole text.
    if (!m_textGroup->isVisible())
        return;
    m_text->setFocus(Qt::OtherFocusReason);
    m_text->selectAll();
}

void PropertyPanel::commitPending()
{
    // Commits values that were typed but not yet confirmed by Enter or by focus loss. Edits in
    // hidden groups are skipped, so values left over from another object type are never sent.
    const auto edits = findChildren<DecimalEdit*>();
    for (DecimalEdit* e : edits)
        if (e->isVisibleTo(this) && e->isModified())
            e->commit();
    // The modified flag is cleared before emitting, so the pattern is sent once. Emitting
    // editingFinished runs emitPattern.
    if (m_formatPattern->isVisibleTo(this) && m_formatPattern->lineEdit()->isModified()) {
        m_formatPattern->lineEdit()->setModified(false);
        Q_EMIT m_formatPattern->lineEdit()->editingFinished();
    }
}

// ----------------------------------------------------------------------------------------------

QString DataTree::mimeType()
{
    // The format under which mimeData stores an expression; the same expression is also stored as
    // plain text.
    return QStringLiteral("application/x-korvan-report-expression");
}

DataTree::DataTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("dataTree"));
    setHeaderHidden(true);
    setDragEnabled(true);
    // Items can only be dragged out as copies; nothing can be dropped onto the tree.
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Group items carry no expression, so double-clicking them emits nothing.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString e = item->data(0, Qt::UserRole).toString();
        if (!e.isEmpty())
            Q_EMIT expressionActivated(e);
    });
}

// Rebuilds the tree with one group per data set holding its fields, a fixed system group, and a
// variables group. Group items are only enabled, so they cannot be selected or dragged. Each leaf
// stores its expression under UserRole, and its tooltip falls back to that expression.
void DataTree::fill(const Report& report)
{
    clear();
    auto groupItem = [this](const QString& text) {
        auto* item = new QTreeWidgetItem(this, { text });
        item->setFlags(Qt::ItemIsEnabled);
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
        return item;
    };
    auto leaf = [](QTreeWidgetItem* parent, const QString& text, const QString& expression, const QString& tip) {
        auto* item = new QTreeWidgetItem(parent, { text });
        item->setData(0, Qt::UserRole, expression);
        item->setToolTip(0, tip.isEmpty() ? expression : tip);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        return item;
    };

    const QStringList names = report.dataSetNames();
    for (const QString& name : names) {
        QTreeWidgetItem* ds = groupItem(name);
        // The data set group keeps its name under UserRole + 1.
        ds->setData(0, Qt::UserRole + 1, name);
        // A name with no data source still gets an empty group.
        if (const DataSource* source = report.dataSet(name)) {
            const QStringList fields = source->fieldNames();
            for (const QString& field : fields)
                leaf(ds, field, fieldExpression(name, field), {});
        }
        ds->setExpanded(true);
    }

    QTreeWidgetItem* system = groupItem(QStringLiteral("Sistem"));
    leaf(system, QStringLiteral("[PAGE]  Sayfa no"), QStringLiteral("[PAGE]"), {});
    leaf(system, QStringLiteral("[PAGES]  Sayfa sayısı"), QStringLiteral("[PAGES]"), {});
    leaf(system, QStringLiteral("[DATE]  Tarih"), QStringLiteral("[DATE]"), {});
    leaf(system, QStringLiteral("[TIME]  Saat"), QStringLiteral("[TIME]"), {});
    leaf(system, QStringLiteral("[SUM(DS.\"FIELD\")]  Toplam"), QStringLiteral("[SUM(DS.\"FIELD\")]"),
        QStringLiteral("Bir sütunun o ana kadar basılan satırlarının toplamı: DS yerine veri adını, FIELD yerine alan "
                       "adını yazın."));
    system->setExpanded(true);

    QTreeWidgetItem* variables = groupItem(QStringLiteral("Değişkenler"));
    // A placeholder variable leaf is added when the report lists no variables.
    if (report.variableList().isEmpty())
        leaf(variables, QStringLiteral("[Fatura_Yazi]  Tutar yazıyla"), QStringLiteral("[Fatura_Yazi]"), {});
    for (const VariableInfo& v : report.variableList()) {
        // A variable's expression is its name in square brackets.
        const QString expression = QLatin1Char('[') + v.name + QLatin1Char(']');
        leaf(variables, expression + QStringLiteral("  ") + v.caption, expression, {});
    }
    variables->setExpanded(true);
}

// Searches only the leaves directly under top-level groups and returns the first match, or null
// when none matches.
QTreeWidgetItem* DataTree::findExpression(const QString& expression) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        for (int c = 0; c < top->childCount(); ++c)
            if (top->child(c)->data(0, Qt::UserRole).toString() == expression)
                return top->child(c);
    }
    return nullptr;
}

QStringList DataTree::mimeTypes() const
{
    return { mimeType(), QStringLiteral("text/plain") };
}

// Only the first item is used, since the selection holds one item at most. A group item has no
// expression, so dragging it yields no data.
QMimeData* DataTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty())
        return nullptr;
    const QString e = items.constFirst()->data(0, Qt::UserRole).toString();
    if (e.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(mimeType(), e.toUtf8());
    data->setText(e);
    return data;
}

// ----------------------------------------------------------------------------------------------

QString pageSetupProblem(const PageSetup& p)
{
    // Returns an empty string when the setup is valid, otherwise the first problem found. Paper
    // limits are (0, 2000] mm wide and (0, 5000] mm high. For example, 210 mm paper with 110 and
    // 100 mm side margins leaves 0 printable and fails on the margins.
    if (p.widthMm <= 0 || p.heightMm <= 0 || p.widthMm > 2000 || p.heightMm > 5000)
        return QStringLiteral("Kağıt ölçüleri geçersiz.");
    if (p.leftMm < 0 || p.topMm < 0 || p.rightMm < 0 || p.bottomMm < 0)
        return QStringLiteral("Kenar boşlukları eksi olamaz.");
    if (p.printableWidth() <= 0 || p.printableHeight() <= 0)
        return QStringLiteral("Kenar boşlukları kağıttan büyük.");
    return {};
}

namespace {

struct Paper {
    const char* name;
    double width;
    double height;
};

// The order matches the first combo entries, so a combo index is also a preset index. The last,
// custom entry has no preset.
constexpr Paper kPapers[] = {
    { "A4 dikey", 210, 297 },
    { "A4 yatay", 297, 210 },
    { "A5 dikey", 148, 210 },
    { "A5 yatay", 210, 148 },
    { "A3 dikey", 297, 420 },
    { "Letter dikey", 215.9, 279.4 },
};

} // namespace

PageSetupDialog::PageSetupDialog(const PageSetup& page, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Sayfa Yapısı"));
    auto* form = new QFormLayout(this);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paperSize"));
    for (const Paper& p : kPapers)
        m_paper->addItem(QString::fromUtf8(p.name));
    m_paper->addItem(QStringLiteral("Özel"));
    form->addRow(QStringLiteral("Kağıt"), m_paper);

    // Each edit is added as a form row in call order, below the paper combo.
    auto edit = [this, form](const QString& name, const QString& caption, double value) {
        auto* e = new DecimalEdit(this);
        e->setObjectName(name);
        e->setValue(value);
        form->addRow(caption, e);
        return e;
    };
    m_width = edit(QStringLiteral("pageWidth"), QStringLiteral("Genişlik (mm)"), page.widthMm);
    m_height = edit(QStringLiteral("pageHeight"), QStringLiteral("Yükseklik (mm)"), page.heightMm);
    m_margins[0] = edit(QStringLiteral("marginLeft"), QStringLiteral("Sol boşluk (mm)"), page.leftMm);
    m_margins[1] = edit(QStringLiteral("marginTop"), QStringLiteral("Üst boşluk (mm)"), page.topMm);
    m_margins[2] = edit(QStringLiteral("marginRight"), QStringLiteral("Sağ boşluk (mm)"), page.rightMm);
    m_margins[3] = edit(QStringLiteral("marginBottom"), QStringLiteral("Alt boşluk (mm)"), page.bottomMm);

    // The dialog defaults to the custom entry. A preset is picked when both sides are within 0.05
    // mm, and orientation counts: 297 × 210 matches only the landscape A4 preset.
    int index = m_paper->count() - 1;
    for (int i = 0; i < int(std::size(kPapers)); ++i)
        if (std::abs(kPapers[i].width - page.widthMm) < 0.05 && std::abs(kPapers[i].height - page.heightMm) < 0.05)
            index = i;
    m_paper->setCurrentIndex(index);
    // activated fires only on a user choice, so the setCurrentIndex above does not overwrite the
    // loaded sizes.
    connect(m_paper, &QComboBox::activated, this, &PageSetupDialog::paperChosen);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void PageSetupDialog::paperChosen(int index)
{
    // The custom entry lies past the presets and leaves the sizes as typed. Margins are never
    // changed by a preset.
    if (index < 0 || index >= int(std::size(kPapers)))
        return;
    m_width->setValue(kPapers[index].width);
    m_height->setValue(kPapers[index].height);
}

std::optional<PageSetup> PageSetupDialog::value() const
{
    // Any unparseable field gives nullopt. Ranges are not checked here; pageSetupProblem does that
    // for a PageSetup.
    const std::optional<double> v[] = { m_width->value(), m_height->value(), m_margins[0]->value(),
        m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value() };
    for (const auto& x : v)
        if (!x)
            return std::nullopt;
    PageSetup p;
    p.widthMm = *v[0];
    p.heightMm = *v[1];
    p.leftMm = *v[2];
    p.topMm = *v[3];
    p.rightMm = *v[4];
    p.bottomMm = *v[5];
    return p;
}

// ----------------------------------------------------------------------------------------------

PrinterOffsetDialog::PrinterOffsetDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrinterOffsetDialog"));
    setWindowTitle(QStringLiteral("Yazıcı Kaydırma"));
    auto* form = new QFormLayout(this);
    auto* note
        = new QLabel(QStringLiteral("Basılan her şey seçilen yazıcıda bu kadar kaydırılır; rapor dosyası değişmez. "
                                    "Sağa ve aşağı artı, sola ve yukarı eksi."),
            this);
    note->setWordWrap(true);
    form->addRow(note);

    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("printerCombo"));
    // The default printer comes first, tagged as default, and its name is not listed a second
    // time.
    const QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty())
        m_printer->addItem(QStringLiteral("%1 (varsayılan)").arg(def), def);
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    for (const QString& name : printers)
        if (name != def)
            m_printer->addItem(name, name);
    // With no printers at all, one entry with an empty name remains, so printerName always has an
    // item to read.
    if (m_printer->count() == 0)
        m_printer->addItem(QStringLiteral("Varsayılan yazıcı"), QString());
    form->addRow(QStringLiteral("Yazıcı"), m_printer);

    m_x = new DecimalEdit(this);
    m_x->setObjectName(QStringLiteral("offsetX"));
    m_y = new DecimalEdit(this);
    m_y->setObjectName(QStringLiteral("offsetY"));
    form->addRow(QStringLiteral("Yatay (mm)"), m_x);
    form->addRow(QStringLiteral("Dikey (mm)"), m_y);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Kaydet"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // The first load is a direct call, since filling the combo happened before this connection.
    connect(m_printer, &QComboBox::currentIndexChanged, this, &PrinterOffsetDialog::printerChosen);
    printerChosen();
}

void PrinterOffsetDialog::printerChosen()
{
    // The stored offset for the chosen printer replaces whatever was typed for the previous one.
    const QPointF o = PrinterOffsets::offset(printerName());
    m_x->setValue(o.x());
    m_y->setValue(o.y());
}

QString PrinterOffsetDialog::printerName() const
{
    // This is the item data, so the default tag in the displayed text is not part of the name.
    return m_printer->currentData().toString();
}

std::optional<QPointF> PrinterOffsetDialog::offsetMm() const
{
    const auto x = m_x->value();
    const auto y = m_y->value();
    // Both coordinates must parse, or there is no offset.
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

} // namespace report
