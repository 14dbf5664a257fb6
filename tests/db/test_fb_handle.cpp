#include "db/connection.h"
#include "db/fb_api.h"
#include "db/fb_handle.h"
#include "tests/support/test_databases.h"

#include <QTest>

using namespace Firebird;

// The holder of the engine's objects gives each back exactly once, whichever way the code
// leaves. The objects are the engine's own: an extra reference taken by the test shows what
// the holder did, as the last release() of an object answers 0 and one before it does not.
class TestFbHandle : public QObject {
    Q_OBJECT

private:
    static IMetadataBuilder* newBuilder()
    {
        fb::Status st;
        return fb::master()->getMetadataBuilder(&st, 1);
    }

    // A parameter-block builder is disposed rather than released: a stand-in counts the calls.
    struct Disposable {
        int* disposed;
        void dispose() { ++*disposed; }
    };

private Q_SLOTS:
    void givesTheObjectBackWhenItGoes()
    {
        IMetadataBuilder* builder = newBuilder();
        builder->addRef();
        {
            fb::Handle<IMetadataBuilder> held(builder);
            QCOMPARE(held.get(), builder);
            QVERIFY(bool(held));
        }
        QCOMPARE(builder->release(), 0);
    }

    void givesItBackWhenAnErrorPassesThrough()
    {
        IMetadataBuilder* builder = newBuilder();
        builder->addRef();
        try {
            fb::Handle<IMetadataBuilder> held(builder);
            fb::Status st;
            held->setType(&st, 7, SQL_LONG); // there is no eighth field
            QFAIL("the engine should have refused the field number");
        } catch (const FbException&) {
        }
        QCOMPARE(builder->release(), 0);
    }

    void resetGivesTheOldOneBack()
    {
        IMetadataBuilder* first = newBuilder();
        IMetadataBuilder* second = newBuilder();
        first->addRef();
        second->addRef();
        fb::Handle<IMetadataBuilder> held(first);
        held.reset(second);
        QCOMPARE(first->release(), 0);
        QCOMPARE(held.get(), second);
        held.reset();
        QVERIFY(!held);
        QCOMPARE(second->release(), 0);
    }

    void aMovedHandleGivesBackOnce()
    {
        IMetadataBuilder* builder = newBuilder();
        builder->addRef();
        {
            fb::Handle<IMetadataBuilder> first(builder);
            fb::Handle<IMetadataBuilder> second(std::move(first));
            QVERIFY(!first);
            fb::Handle<IMetadataBuilder> third;
            third = std::move(second);
            QVERIFY(!second);
            QCOMPARE(third.get(), builder);
        }
        QCOMPARE(builder->release(), 0);
    }

    void anObjectEndedByItsOwnCallIsNotGivenBackAgain_data()
    {
        QTest::addColumn<bool>("quietly");
        QTest::newRow("ended()") << false;
        QTest::newRow("endQuietly()") << true;
    }
    void anObjectEndedByItsOwnCallIsNotGivenBackAgain()
    {
        QFETCH(bool, quietly);
        TestFolder folder;
        Connection db;
        db.open(folder.newCompanyDatabase());
        fb::Status st;
        ITransaction* tr = db.attachment()->startTransaction(&st, 0, nullptr);
        tr->addRef();
        {
            fb::Handle<ITransaction> held(tr);
            // A commit that succeeds gives the transaction back itself.
            if (quietly) {
                held.endQuietly([](ITransaction* t) {
                    fb::Status commitStatus;
                    t->commit(&commitStatus);
                });
            } else {
                held->commit(&st);
                held.ended();
            }
            QVERIFY(!held);
        }
        QCOMPARE(tr->release(), 0);
    }

    void endQuietlyGivesBackWhenTheEndFails()
    {
        IMetadataBuilder* builder = newBuilder();
        builder->addRef();
        fb::Handle<IMetadataBuilder> held(builder);
        bool tried = false;
        held.endQuietly([&](IMetadataBuilder* b) {
            tried = true;
            fb::Status st;
            b->setType(&st, 7, SQL_LONG);
        });
        QVERIFY(tried);
        QVERIFY(!held);
        QCOMPARE(builder->release(), 0);
        // An empty holder has nothing to end.
        bool called = false;
        held.endQuietly([&](IMetadataBuilder*) { called = true; });
        QVERIFY(!called);
    }

    void disposableObjectsAreDisposed()
    {
        int disposed = 0;
        Disposable one { &disposed };
        Disposable two { &disposed };
        {
            fb::Handle<Disposable> held(&one);
            held.reset(&two);
            QCOMPARE(disposed, 1);
        }
        QCOMPARE(disposed, 2);
    }
};

QTEST_GUILESS_MAIN(TestFbHandle)
#include "test_fb_handle.moc"
