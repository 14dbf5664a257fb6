#pragma once

#include <QApplication>

// The application object: an error escaping a handler is shown by the one error display
// and ends that command, never the program.
class KorvanApplication : public QApplication
{
    Q_OBJECT

public:
    KorvanApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Title, Turkish locale and Qt's own texts in Turkish.
    static void setUp();
};
