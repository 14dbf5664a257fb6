/*
 * Builds a frameless about box: a logo, then a disabled one-column table whose vertical header
 * holds the labels and whose cells hold the product, version and contact values, then a close
 * button. The static open() creates the box, centres it over the parent when one is given, and
 * hands it to ModalRunner. Because of WA_DeleteOnClose, closing the box with the button or with
 * Escape also frees it, so open() keeps no pointer to it.
 */
#include "app/frm_hakkinda.h"

#include "app/maker_info.h"
#include "app/pictures.h"
#include "platform/program_name.h"
#include "platform/version.h"
#include "ui/modal_runner.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

TFRMHAKKINDA::TFRMHAKKINDA(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FRMHAKKINDA"));
    setWindowTitle(ProgramName::windowTitle(QStringLiteral("Hakkında")));
    setFixedSize(369, 314);
    // open() keeps no pointer to the box, so this attribute is the only thing that deletes each
    // box it creates.
    setAttribute(Qt::WA_DeleteOnClose);
    // White inside a dark frame of six pixels.
    setStyleSheet(QStringLiteral("TFRMHAKKINDA { background: white; border: 6px solid #2b2b2b; }"));

    auto* logo = new QLabel(this);
    logo->setPixmap(Pictures::logo(QSize(200, 70)));
    logo->setAlignment(Qt::AlignCenter);

    // Each pair becomes one row: the first string goes in the vertical header, the second in the
    // single column. The version macro is joined to ": " by literal concatenation, so it must
    // expand to a string literal.
    const QList<QPair<QString, QString>> rows {
        { QStringLiteral("Ürün Adı"), QStringLiteral(": Fatura & İrsaliye Yazdırma") },
        { QStringLiteral("Ürün Sürümü"), QStringLiteral(": " KORVAN_VERSION) },
        { QStringLiteral("E-posta"), QStringLiteral(": ") + MakerInfo::email() },
        { QStringLiteral("Web Adresi"), QStringLiteral(": ") + MakerInfo::web() },
        { QStringLiteral("Gsm No"), QStringLiteral(": ") + MakerInfo::mobile() },
        { QStringLiteral("Telefon"), QStringLiteral(": ") + MakerInfo::telephone() },
    };
    // The row count comes from the list, so a pair added above gets its row without other changes.
    m_rows = new QTableWidget(int(rows.size()), 1, this);
    m_rows->setObjectName(QStringLiteral("cxVerticalGrid1"));
    m_rows->horizontalHeader()->hide();
    m_rows->horizontalHeader()->setStretchLastSection(true);
    // Rows have a fixed height of 24 and there are no scroll bars, so a row that falls outside the
    // fixed dialog size cannot be scrolled into view.
    m_rows->verticalHeader()->setFixedWidth(89);
    m_rows->setShowGrid(false);
    m_rows->setFrameShape(QFrame::NoFrame);
    // Disabling the table stops selecting and editing its cells; the palette below keeps the
    // disabled text black on white.
    m_rows->setEnabled(false);
    m_rows->verticalHeader()->setDefaultSectionSize(24);
    m_rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Disabled, yet as readable as text on paper.
    QPalette pal = m_rows->palette();
    pal.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    pal.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
    m_rows->setPalette(pal);
    // The header, which shows the labels, is given the same colours as the cells.
    m_rows->verticalHeader()->setPalette(pal);
    for (int i = 0; i < rows.size(); ++i) {
        m_rows->setVerticalHeaderItem(i, new QTableWidgetItem(rows[i].first));
        m_rows->setItem(i, 0, new QTableWidgetItem(rows[i].second));
    }

    m_closeButton = new QPushButton(QStringLiteral("Kapat"), this);
    m_closeButton->setObjectName(QStringLiteral("btnKapat"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Escape closes the box whichever control has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    layout->addWidget(logo);
    layout->addWidget(m_rows, 1);
    layout->addLayout(buttons);
}

TFRMHAKKINDA::~TFRMHAKKINDA()
{
}

void TFRMHAKKINDA::open(QWidget* parent)
{
    auto* box = new TFRMHAKKINDA(parent);
    // The parent's centre is taken in its parent's coordinates, and the box's own centre is
    // subtracted. For example, a parent centred at (500, 400) and the 369×314 box, whose rect
    // centre is (184, 156), gives a move to (316, 244).
    if (parent)
        box->move(parent->geometry().center() - box->rect().center());
    ModalRunner::exec(box);
}
