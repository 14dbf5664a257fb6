#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

// The about box.
class TFRMHAKKINDA : public QDialog {
    Q_OBJECT

public:
    explicit TFRMHAKKINDA(QWidget* parent = nullptr);
    ~TFRMHAKKINDA() override;

    // Creates the box, shows it modally; it frees itself when closed.
    static void open(QWidget* parent);

    QTableWidget* rows() const { return m_rows; }
    QPushButton* closeButton() const { return m_closeButton; }

private:
    QTableWidget* m_rows;
    QPushButton* m_closeButton;
};
