/*
 * Checks how command icons are chosen: each command key maps to a freedesktop icon name, the icon
 * comes from the current theme when it holds that name, and a drawn pictogram is used when it does
 * not. A scoped IconTheme points Qt at a temporary theme holding only the names asked for and
 * restores the previous search paths and theme name when destroyed, so each block runs against a
 * known set of icons. imageOf renders any icon at 32 by 32 in one pixel format, so theme images
 * and pictograms compare exactly.
 */
#include "app/frm_anaform.h"
#include "app/pictures.h"
#include "app_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// An icon theme of the test's own holding the given icon names (32×32 PNGs), the only one Qt
// looks in while it lives.
class IconTheme {
public:
    explicit IconTheme(const QStringList& names)
    {
        // Writes an index with one fixed 32-pixel directory and a solid 32 by 32 PNG per name,
        // then makes that folder the only theme path with no fallback paths, so an icon resolves
        // only if it was written here.
        const QString root = m_dir.path() + u"/korvan-test"_s;
        QDir().mkpath(root + u"/32x32/apps"_s);
        QFile index(root + u"/index.theme"_s);
        if (index.open(QIODevice::WriteOnly))
            index.write("[Icon Theme]\nName=korvan-test\nDirectories=32x32/apps\n\n"
                        "[32x32/apps]\nSize=32\nType=Fixed\n");
        index.close();
        for (const QString& name : names) {
            QImage image(32, 32, QImage::Format_ARGB32);
            // Magenta lets a themed icon be told from a pictogram by its centre pixel.
            image.fill(Qt::magenta);
            image.save(root + u"/32x32/apps/"_s + name + u".png"_s);
        }
        // Saved before any change so the destructor can put them back.
        m_savedPaths = QIcon::themeSearchPaths();
        m_savedFallbackPaths = QIcon::fallbackSearchPaths();
        m_savedName = QIcon::themeName();
        QIcon::setThemeSearchPaths({ m_dir.path() });
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(u"korvan-test"_s);
    }
    ~IconTheme()
    {
        // Restores Qt's global theme settings; the temporary folder is removed afterwards, since
        // members are destroyed after the destructor body.
        QIcon::setThemeSearchPaths(m_savedPaths);
        QIcon::setFallbackSearchPaths(m_savedFallbackPaths);
        QIcon::setThemeName(m_savedName);
    }
    // Not copyable: a copy would restore the saved settings a second time.
    IconTheme(const IconTheme&) = delete;
    IconTheme& operator=(const IconTheme&) = delete;

private:
    QTemporaryDir m_dir;
    QStringList m_savedPaths;
    QStringList m_savedFallbackPaths;
    QString m_savedName;
};

QStringList allThemeNames()
{
    QStringList names;
    // The theme names of all command keys, in commandKeys order.
    for (const QString& key : Pictures::commandKeys())
        names << Pictures::themeName(key);
    return names;
}

QImage imageOf(const QIcon& icon)
{
    // Rendered at 32 by 32 and converted to ARGB32, so two icons compare pixel for pixel whatever
    // format they were drawn in.
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Commands show the desktop theme's icons by their freedesktop names, and drawn pictograms
// where the theme has none.
class TestPictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandIcons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("themeName");
        const QList<std::pair<const char*, const char*>> expected { { "İrsaliye", "x-office-document" },
            { "Fatura", "x-office-spreadsheet" }, { "Müşteriler", "x-office-address-book" },
            { "Ürünler", "package-x-generic" }, { "Fiyat", "accessories-calculator" },
            { "Ayarlar", "preferences-system" }, { "Kullanıcılar", "system-users" },
            { "Şirketim", "applications-office" }, { "Şirket Bilgileri", "document-properties" },
            { "Birim Kodları", "accessories-dictionary" }, { "Tanımlar", "preferences-other" },
            { "Hakkında", "help-about" }, { "Çıkış", "application-exit" }, { "Yedekle", "document-save" },
            { "Geri Yükle", "document-revert" } };
        // The count check fails when a key is added without a row here.
        QCOMPARE(Pictures::commandKeys().size(), expected.size());
        for (const auto& [key, name] : expected)
            QTest::newRow(key) << QString::fromUtf8(key) << QString::fromLatin1(name);
    }
    void commandIcons()
    {
        QFETCH(QString, key);
        QFETCH(QString, themeName);
        QCOMPARE(Pictures::themeName(key), themeName);
        {
            IconTheme theme({ themeName });
            const QIcon icon = Pictures::command(key);
            // With the name in the theme, the icon carries that name and is the magenta picture
            // IconTheme wrote.
            QCOMPARE(icon.name(), themeName);
            QCOMPARE(imageOf(icon).pixelColor(16, 16), QColor(Qt::magenta));
        }
        {
            // A theme without it: the drawn pictogram.
            IconTheme theme({});
            const QIcon icon = Pictures::command(key);
            QVERIFY(!icon.isNull());
            QVERIFY(icon.name().isEmpty());
            // It must be exactly the 32-pixel pictogram.
            QCOMPARE(imageOf(icon), Pictures::pictogram(key, 32).toImage().convertToFormat(QImage::Format_ARGB32));
        }
    }

    // Each pictogram is a picture of its own, drawn on a clear background (not a filled tile),
    // at every size asked for.
    void pictogramsAreDrawnAndTellCommandsApart()
    {
        // Raw 32-pixel images seen so far; a repeat means two commands share one picture.
        QSet<QByteArray> seen;
        for (const QString& key : Pictures::commandKeys()) {
            for (int size : { 16, 32, 48 }) {
                const QImage image = Pictures::pictogram(key, size).toImage().convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(image.size(), QSize(size, size));
                int painted = 0;
                int clear = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        (qAlpha(image.pixel(x, y)) == 0 ? clear : painted) += 1;
                // Over an eighth painted and over a tenth clear: at 32 that is more than 128
                // painted and more than 102 clear pixels, which a filled tile or a blank image
                // fails.
                QVERIFY2(painted > size * size / 8, qPrintable(key));
                QVERIFY2(clear > size * size / 10, qPrintable(key));
                if (size == 32) {
                    // Compares raw ARGB32 bytes; at 32 pixels a row is 128 bytes, so no padding
                    // enters the comparison.
                    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
                    QVERIFY2(!seen.contains(bytes), qPrintable(key + u" looks like another command"_s));
                    seen.insert(bytes);
                }
            }
        }
        const QStringList names = allThemeNames();
        // No two keys share a theme name.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // An unknown key still gets a picture.
        QVERIFY(!Pictures::pictogram(u"yok"_s).isNull());
        // An unknown key has no theme name, so only the drawn picture is left for it.
        QVERIFY(Pictures::themeName(u"yok"_s).isEmpty());
    }

    void appIcon()
    {
        {
            IconTheme theme({ u"korvan-velunta"_s });
            // The app icon takes the theme's icon when the theme holds its name.
            QCOMPARE(Pictures::appIcon().name(), u"korvan-velunta"_s);
        }
        IconTheme theme({});
        const QIcon drawn = Pictures::appIcon();
        QVERIFY(!drawn.isNull());
        // Without it the drawn icon is used, and it must also hold 16 and 64 pixel sizes.
        QCOMPARE(imageOf(drawn), Pictures::drawnAppIcon(32).toImage().convertToFormat(QImage::Format_ARGB32));
        QVERIFY(drawn.availableSizes().contains(QSize(16, 16)));
        QVERIFY(drawn.availableSizes().contains(QSize(64, 64)));
    }

    // Every command of the main window's toolbar and "Tanımlar" menu takes its icon from the
    // theme by its name.
    void mainWindowUsesTheThemeIcons()
    {
        // A local fixture, since this class has no init; the company database is opened before the
        // window is built.
        AppFixture app;
        app.company.data().Database->open(app.companyDatabase());
        // The theme holds every command name, so each command action should show one of them.
        IconTheme theme(allThemeNames());
        TFRMANAFORM window(app.company);
        const QStringList names = allThemeNames();
        int commands = 0;
        for (QAction* a : window.findChildren<QAction*>()) {
            // Only actions whose object name starts with komut count as commands.
            if (!a->objectName().startsWith(u"komut"))
                continue;
            ++commands;
            QVERIFY2(names.contains(a->icon().name()), qPrintable(a->text() + u": "_s + a->icon().name()));
        }
        // At least 11 must be found, so an empty search cannot pass.
        QVERIFY(commands >= 11);
        auto* definitions = window.findChild<QToolButton*>(u"btnTanimlar"_s);
        QVERIFY(definitions);
        QCOMPARE(definitions->icon().name(), u"preferences-other"_s);
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
