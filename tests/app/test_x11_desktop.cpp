#include "app/frm_giris.h"
#include "app/korvan_application.h"
#include "app_fixture.h"
#include "platform/caps_lock.h"
#include "tests/support/x_server.h"
#include "ui/as_typed_field.h"
#include "ui/modal_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display* programDisplay()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The title a window manager shows for the window: its _NET_WM_NAME.
QString shownTitle(QWidget* widget)
{
    Display* display = programDisplay();
    XSync(display, False);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, Window(widget->window()->winId()), name, 0, 4096, False, utf8, &type, &format,
            &count, &after, &data)
            != Success
        || !data)
        return QStringLiteral("(no title)");
    const QString title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
    XFree(data);
    return title;
}

} // namespace

// The program on a real X display (a private Xvfb): window titles as the desktop shows them,
// and the keyboard's Caps Lock.
class TestX11Desktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("no X server (Xvfb) to run on");
    }

    // Exactly the title given, nothing appended.
    void messageBoxTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("Uyarı") << "Uyarı";
        QTest::newRow("Bilgi") << "Bilgi";
        QTest::newRow("Dikkat") << "Dikkat";
        QTest::newRow("Onay") << "Onay";
        QTest::newRow("error display") << MessageService::applicationTitle();
    }
    void messageBoxTitles()
    {
        QFETCH(QString, title);
        const std::unique_ptr<QMessageBox> box
            = MessageService::makeBox(nullptr, MessageService::Message { QStringLiteral("Kayıt bulunamadı !"), title });
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(shownTitle(box.get()), title);
    }

    void formTitles()
    {
        AppFixture app;
        QStringList set; // what each window sets
        QStringList shown; // what the desktop shows for it
        auto look = [&](QWidget* w) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            set << w->windowTitle();
            shown << shownTitle(w);
        };
        {
            TFrm_Giris login(app.company);
            look(&login);
            login.companyBox()->setCurrentText(QStringLiteral("KV"));
            login.userEdit()->setText(QStringLiteral("AHMET"));
            login.passwordEdit()->setText(QStringLiteral("Gizli1"));
            login.logIn();
        }
        QVERIFY(mainWindow());
        look(mainWindow());
        ModalRunner::setRunner([&](QDialog* d) {
            look(d);
            d->close();
            return int(QDialog::Rejected);
        });
        mainWindow()->runCommand(TFRMANAFORM::Musteriler);
        ModalRunner::setRunner(nullptr);

        const QStringList expected { QStringLiteral("Korvan Velunta - Fatura ve İrsaliye Yazdırma 6.0.3"),
            QStringLiteral("Korvan Velunta - Fatura ve İrsaliye Yazdırma Programı - Sürüm 6.0.3"),
            QStringLiteral("Müşteri Tanımları - Korvan Velunta") };
        QCOMPARE(set, expected);
        QCOMPARE(shown, expected);
    }

    // The main window switches the desktop's Caps Lock on and puts back what it found.
    void capsLockOfTheDesktop_data()
    {
        QTest::addColumn<bool>("foundOn");
        QTest::newRow("found off") << false;
        QTest::newRow("found on") << true;
    }
    void capsLockOfTheDesktop()
    {
        QFETCH(bool, foundOn);
        const QByteArray name = qgetenv("DISPLAY");
        const CapsLock::X11Keyboard observer(name.constData());
        CapsLock::X11Keyboard(name.constData()).set(foundOn);
        QCOMPARE(observer.state(), foundOn ? CapsLock::State::On : CapsLock::State::Off);

        AppFixture app;
        app.company.data().Database->open(app.companyDatabase());
        QPointer<TFRMANAFORM> window = new TFRMANAFORM(app.company);
        QCOMPARE(observer.state(), CapsLock::State::On);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        QCOMPARE(observer.state(), foundOn ? CapsLock::State::On : CapsLock::State::Off);
    }

    // Keys pressed on the desktop's keyboard with Caps Lock on, as a clerk types: a field of
    // data gets capitals (on the Turkish layout "i" gives the dotted "İ"); a field that keeps
    // text as typed (an e-mail address, a path) gets the letters as typed, and Caps Lock is on
    // again once the focus has left it.
    void typingWithCapsLockOn_data()
    {
        QTest::addColumn<bool>("asTyped");
        QTest::newRow("a field of data") << false;
        QTest::newRow("a field kept as typed") << true;
    }
    void typingWithCapsLockOn()
    {
        QFETCH(bool, asTyped);
        Display* display = programDisplay();
        // setxkbmap asked the server for the Turkish Q layout; some servers keep their own.
        const bool turkish = XKeysymToKeycode(display, XK_idotless) != 0;
        if (!turkish)
            qInfo("the X server kept its own keyboard layout; typing on it");
        const QString expected = asTyped ? QStringLiteral("info")
            : turkish                    ? QStringLiteral("İNFO")
                                         : QStringLiteral("INFO");
        const QByteArray name = qgetenv("DISPLAY");
        const CapsLock::X11Keyboard observer(name.constData());
        CapsLock::X11Keyboard(name.constData()).set(true);

        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* next = new QLineEdit(&window);
        next->move(0, 40);
        if (asTyped)
            AsTypedField::install(field);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        XSync(display, False);

        for (const KeySym key : { XK_i, XK_n, XK_f, XK_o }) {
            const KeyCode code = XKeysymToKeycode(display, key);
            QVERIFY(code != 0);
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
        }
        XSync(display, False);
        QTRY_COMPARE(field->text(), expected);
        QCOMPARE(observer.state(), asTyped ? CapsLock::State::Off : CapsLock::State::On);

        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
        XSync(display, False);
        QCOMPARE(observer.state(), CapsLock::State::On);
        CapsLock::X11Keyboard(name.constData()).set(false);
    }
};

int main(int argc, char** argv)
{
    XServer x;
    if (x.isRunning()) {
        qputenv("DISPLAY", x.display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    KorvanApplication::setUp();
    TestX11Desktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_desktop.moc"
