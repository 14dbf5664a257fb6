/*
 * Builds a row of six tool buttons wired to the movement slots and keeps their enabled state in
 * step with a DataSet. Each move goes through run(). run() skips an absent or inactive data set,
 * turns a DbError into the dataError signal or a warning, and then refreshes the buttons. The data
 * set is held through a QPointer, and the connections made to it are kept in a list so they can be
 * dropped when the set is replaced or the navigator is destroyed.
 */
#include "ui/record_navigator.h"

#include "db/dataset.h"
#include "db/db_error.h"

#include <QHBoxLayout>
#include <QMetaMethod>
#include <QStyle>
#include <QToolButton>

RecordNavigator::RecordNavigator(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    struct ButtonDef {
        const char* name;
        QString tip;
        QStyle::StandardPixmap icon;
        QString text;
        void (RecordNavigator::*slot)();
    };
    // The array order must match the Button enum, because button() indexes m_buttons by the enum's
    // value.
    const ButtonDef defs[6] = {
        { "btnFirst", QStringLiteral("İlk kayıt"), QStyle::SP_MediaSkipBackward, QStringLiteral("|<"),
            &RecordNavigator::first },
        { "btnPriorPage", QStringLiteral("Önceki sayfa"), QStyle::SP_MediaSeekBackward, QStringLiteral("<<"),
            &RecordNavigator::priorPage },
        { "btnPrior", QStringLiteral("Önceki kayıt"), QStyle::SP_ArrowLeft, QStringLiteral("<"),
            &RecordNavigator::prior },
        { "btnNext", QStringLiteral("Sonraki kayıt"), QStyle::SP_ArrowRight, QStringLiteral(">"),
            &RecordNavigator::next },
        { "btnNextPage", QStringLiteral("Sonraki sayfa"), QStyle::SP_MediaSeekForward, QStringLiteral(">>"),
            &RecordNavigator::nextPage },
        { "btnLast", QStringLiteral("Son kayıt"), QStyle::SP_MediaSkipForward, QStringLiteral(">|"),
            &RecordNavigator::last },
    };
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(defs[i].name));
        b->setToolTip(defs[i].tip);
        b->setText(defs[i].text);
        b->setIcon(style()->standardIcon(defs[i].icon));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, defs[i].slot);
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    // The stretch after the buttons keeps them packed to the left.
    layout->addStretch(1);
    // With no data set yet, all six buttons start disabled.
    updateButtons();
}

RecordNavigator::RecordNavigator(DataSet* dataSet, QWidget* parent)
    : RecordNavigator(parent)
{
    setDataSet(dataSet);
}

RecordNavigator::~RecordNavigator()
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
}

void RecordNavigator::setDataSet(DataSet* dataSet)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // A change of row, a reset or a state change can each change which ends can be reached.
        for (auto signal : { &DataSet::currentChanged, &DataSet::reset, &DataSet::stateChanged })
            m_connections << connect(dataSet, signal, this, &RecordNavigator::updateButtons);
        // Inserted or removed rows change the count, and destroyed refreshes the buttons once the
        // set goes away.
        m_connections << connect(dataSet, &DataSet::rowInserted, this, &RecordNavigator::updateButtons)
                      << connect(dataSet, &DataSet::rowRemoved, this, &RecordNavigator::updateButtons)
                      << connect(dataSet, &QObject::destroyed, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::setPageSize(int rows)
{
    // Zero or negative sizes become 1, so a page button always moves at least one row.
    m_pageSize = std::max(1, rows);
}

QToolButton* RecordNavigator::button(Button which) const
{
    return m_buttons[int(which)];
}

template <typename Move> void RecordNavigator::run(Move move)
{
    DataSet* ds = m_dataSet;
    // An absent or inactive data set makes every move a no-op, and the buttons are not refreshed.
    if (!ds || !ds->isActive())
        return;
    try {
        move(ds);
    } catch (const DbError& e) {
        // A failing move goes to dataError when something is connected to it, and to the Qt
        // warning log otherwise; it never leaves the slot.
        if (isSignalConnected(QMetaMethod::fromSignal(&RecordNavigator::dataError)))
            Q_EMIT dataError(e.message());
        else
            qWarning("%s", qPrintable(e.message()));
    }
    // The buttons are refreshed after a failure too, since the row may have moved or stayed.
    updateButtons();
}

void RecordNavigator::first()
{
    run([](DataSet* ds) { ds->first(); });
}

void RecordNavigator::prior()
{
    run([](DataSet* ds) { ds->prior(); });
}

void RecordNavigator::next()
{
    run([](DataSet* ds) { ds->next(); });
}

void RecordNavigator::last()
{
    run([](DataSet* ds) { ds->last(); });
}

void RecordNavigator::priorPage()
{
    moveBy(-m_pageSize);
}

void RecordNavigator::nextPage()
{
    moveBy(m_pageSize);
}

void RecordNavigator::moveBy(int rows)
{
    run([rows](DataSet* ds) {
        // An empty set has no row to land on, so the move does nothing.
        const int count = ds->recordCount();
        if (count == 0)
            return;
        // Example: with 25 rows, current row 20 and a page of 10, 20+10=30 clamps to 24, the last
        // row, so last() is called; from row 3, a page back clamps to 0 and calls first().
        const int target = std::clamp(ds->recNo() + rows, 0, count - 1);
        // Landing on an end is the same as going there: bof/eof are set as by first/last.
        if (target == 0)
            ds->first();
        else if (target == count - 1)
            ds->last();
        else
            ds->setRecNo(target);
    });
}

void RecordNavigator::updateButtons()
{
    // By position: the data set's bof/eof flags are left unset by a row reached from a grid,
    // and a button must never look as if it led somewhere it does not.
    DataSet* ds = m_dataSet;
    // A recNo below zero means there is no current row, which disables all six buttons.
    const bool active = ds && ds->isActive() && ds->recNo() >= 0;
    const bool back = active && ds->recNo() > 0;
    // Example: with 5 rows, recNo 4 enables the three back buttons and disables the three forward
    // ones; recNo 0 does the opposite.
    const bool forward = active && ds->recNo() < ds->recordCount() - 1;
    for (Button b : { Button::First, Button::PriorPage, Button::Prior })
        button(b)->setEnabled(back);
    for (Button b : { Button::Next, Button::NextPage, Button::Last })
        button(b)->setEnabled(forward);
}
