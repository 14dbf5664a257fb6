/*
 * Checks that Qt's own user-visible strings turn from English to Turkish once
 * KorvanApplication::setUp has run. One helper looks a string up through
 * QCoreApplication::translate. Another gathers the text of every label and button inside a widget.
 * The slots rely on QtTest running them in declaration order. The first slot must see plain
 * English before any slot calls setUp, because the translator it installs stays in place for the
 * rest of the process.
 */
#include "app/korvan_application.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

// Qt's own words in the program's windows: the file dialog Qt draws itself (no desktop's
// native one here) and the message boxes' buttons are Turkish once the program has set up.
class TestQtTranslation : public QObject {
    Q_OBJECT

private:
    static QString translated(const char* context, const char* source, const char* disambiguation = nullptr)
    {
        // When no installed translator has an entry, Qt returns the source text itself, and the
        // English checks rely on that.
        return QCoreApplication::translate(context, source, disambiguation);
    }

    // Collects label texts first, then button texts, from all descendants that findChildren finds,
    // so a dialog's field captions and button captions can be searched together.
    static QStringList texts(const QWidget* widget)
    {
        QStringList out;
        for (const QLabel* label : widget->findChildren<QLabel*>())
            out << label->text();
        for (const QAbstractButton* button : widget->findChildren<QAbstractButton*>())
            out << button->text();
        return out;
    }

private Q_SLOTS:
    // In this order: English before the set-up, Turkish after it.
    void englishBeforeTheSetUp()
    {
        // Passes only while no translator is installed; if an earlier slot had called setUp, this
        // would fail.
        QCOMPARE(translated("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
        QCOMPARE(translated("QFileDialog", "Directory:"), QStringLiteral("Directory:"));
    }

    void turkishAfterIt_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::newRow("Yes") << "QPlatformTheme"
                             << "&Yes";
        QTest::newRow("No") << "QPlatformTheme"
                            << "&No";
        QTest::newRow("Cancel") << "QPlatformTheme"
                                << "Cancel";
        QTest::newRow("folder field") << "QFileDialog"
                                      << "Directory:";
        QTest::newRow("file name field") << "QFileDialog"
                                         << "File &name:";
        QTest::newRow("Look in") << "QFileDialog"
                                 << "Look in:";
        QTest::newRow("new folder") << "QFileDialog"
                                    << "New Folder";
        QTest::newRow("Folder type") << "QAbstractFileIconProvider"
                                     << "Folder";
    }
    void turkishAfterIt()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        // Called once for every data row, so repeated calls must be harmless; the next slot checks
        // this too.
        KorvanApplication::setUp();
        // Contexts and sources are plain ASCII, so converting them through Latin-1 keeps them byte
        // for byte as translate expects.
        const QString text = translated(context.toLatin1().constData(), source.toLatin1().constData());
        // Requires a text that is not empty and differs from the English source; the failure
        // message shows context:source=result.
        QVERIFY2(!text.isEmpty() && text != source, qPrintable(context + u':' + source + u'=' + text));
    }

    void theFoldersDialogAndAQuestionSpeakTurkish()
    {
        KorvanApplication::setUp();
        // Set up twice (the company's data module also loads it): one translator, not two.
        KorvanApplication::setUp();
        QFileDialog dialog(nullptr, QStringLiteral("Veri klasörü"));
        // Forces Qt's widget-based dialog, so its captions exist as child widgets that texts() can
        // collect.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        const QStringList shown = texts(&dialog);
        // None of these English captions may appear anywhere among the collected texts.
        for (const char* english : { "Look in:", "Directory:", "Cancel", "&Choose", "Files of type:" })
            QVERIFY2(!shown.contains(QString::fromLatin1(english)), english);
        QVERIFY2(shown.contains(translated("QFileDialog", "Look in:")), qPrintable(shown.join(u'|')));
        // The type column of its detail view: "Klasör", not "Folder".
        const QString folderType = QFileIconProvider().type(QFileInfo(QDir::tempPath()));
        QCOMPARE(folderType, translated("QFileDialog", "Folder"));
        QVERIFY(folderType != QStringLiteral("Folder"));

        // Standard Yes and No buttons take their texts from the QPlatformTheme context, which is
        // the context the comparison below uses.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Onay"), QStringLiteral("Vazgeçilsin mi?"),
            QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), translated("QPlatformTheme", "&Yes"));
        QCOMPARE(box.button(QMessageBox::No)->text(), translated("QPlatformTheme", "&No"));
        QVERIFY(box.button(QMessageBox::Yes)->text() != QStringLiteral("&Yes"));
    }
};

QTEST_MAIN(TestQtTranslation)
#include "test_qt_translation.moc"
