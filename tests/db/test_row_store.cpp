#include "db/column.h"
#include "db/row_store.h"

#include <QTest>

#include <vector>

// The data set's row storage: rows packed into shared blocks, each row's bytes staying where
// they were put while the store holds them.
class TestRowStore : public QObject {
    Q_OBJECT

private:
    // One whole-number key and one text column, as the codec packs them.
    const std::vector<ColumnInfo> m_columns = [] {
        ColumnInfo key;
        key.name = QStringLiteral("ID");
        key.kind = ColumnInfo::Kind::Integer;
        ColumnInfo text;
        text.name = QStringLiteral("AD");
        text.kind = ColumnInfo::Kind::Text;
        return std::vector<ColumnInfo> { key, text };
    }();

    std::vector<char> packed(int key, const QString& text = QStringLiteral("satır")) const
    {
        std::vector<char> out;
        RowCodec::packValues(m_columns, { key, text }, out);
        return out;
    }

    // The smallest row of at least `size` packed bytes (a row's offsets widen past 64 KiB, so
    // not every size exists).
    std::vector<char> packedOfSize(size_t size) const
    {
        for (int length = std::max(0, int(size) - 32);; ++length) {
            std::vector<char> out = packed(0, QString(length, u'x'));
            if (out.size() >= size)
                return out;
        }
    }

    // What the row index of a store that had `rows` rows appended one by one takes.
    static size_t indexBytes(int rows)
    {
        std::vector<const char*> index;
        for (int i = 0; i < rows; ++i)
            index.push_back(nullptr);
        return index.capacity() * sizeof(const char*);
    }

    int key(const RowStore& store, int index) const { return RowCodec::decode(m_columns, store.row(index), 0).toInt(); }

    QList<int> keys(const RowStore& store) const
    {
        QList<int> out;
        for (int i = 0; i < store.count(); ++i)
            out << (store.row(i) ? key(store, i) : -1);
        return out;
    }

private Q_SLOTS:
    void rowsReadBackAsStored()
    {
        RowStore store;
        std::vector<char> row;
        for (int i = 0; i < 100; ++i) {
            row = packed(i, QString(i, u'ş'));
            store.append(row);
            // The store keeps its own copy: the caller reuses its buffer.
            std::fill(row.begin(), row.end(), char(0x7f));
        }
        QCOMPARE(store.count(), 100);
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(key(store, i), i);
            QCOMPARE(RowCodec::decode(m_columns, store.row(i), 1).toString(), QString(i, u'ş'));
        }
    }

    void rowsStayPutAsBlocksFill()
    {
        RowStore store;
        std::vector<const char*> placed;
        const std::vector<char> row = packed(0, QString(1000, u'a'));
        // Enough rows for three shared blocks.
        const int rows = int(2 * RowStore::kBlockSize / row.size()) + 10;
        for (int i = 0; i < rows; ++i) {
            store.append(packed(i, QString(1000, u'a')));
            placed.push_back(store.row(i));
        }
        for (int i = 0; i < rows; ++i) {
            QCOMPARE(store.row(i), placed[size_t(i)]);
            QCOMPARE(key(store, i), i);
        }
        // Three blocks and the row index, nothing per row beyond that.
        QCOMPARE(store.memoryUsage(), 3 * RowStore::kBlockSize + indexBytes(rows));
    }

    void largeRowsGetABlockOfTheirOwn_data()
    {
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<bool>("apart");
        QTest::newRow("small") << qulonglong(100) << false;
        QTest::newRow("just under a quarter block") << qulonglong(RowStore::kBlockSize / 4 - 1) << false;
        QTest::newRow("just over a quarter") << qulonglong(RowStore::kBlockSize / 4 + 1) << true;
        QTest::newRow("larger than a block") << qulonglong(RowStore::kBlockSize + 5000) << true;
    }
    void largeRowsGetABlockOfTheirOwn()
    {
        QFETCH(qulonglong, size);
        QFETCH(bool, apart);
        RowStore store;
        store.append(packed(1));
        const size_t before = store.memoryUsage() - indexBytes(1);
        QCOMPARE(before, RowStore::kBlockSize);
        const std::vector<char> big = packedOfSize(size);
        QVERIFY(big.size() - size < 16);
        size = big.size();
        store.append(big);
        const size_t after = store.memoryUsage() - indexBytes(2);
        // Apart: exactly its own bytes more; otherwise it shares the first block.
        QCOMPARE(after, apart ? before + size : before);
        QCOMPARE(QByteArrayView(store.row(1), qsizetype(size)), QByteArrayView(big.data(), qsizetype(size)));
        // A small row after it still goes into the shared block.
        store.append(packed(3));
        QCOMPARE(store.memoryUsage() - indexBytes(3), after);
        QCOMPARE(key(store, 2), 3);
        QCOMPARE(key(store, 0), 1);
    }

    void insertReplaceAndRemoveKeepTheOrder()
    {
        RowStore store;
        for (int i = 1; i <= 4; ++i)
            store.append(packed(i));
        store.insertEmpty(2);
        QCOMPARE(keys(store), (QList<int> { 1, 2, -1, 3, 4 }));
        QCOMPARE(store.row(2), nullptr);
        store.replace(2, packed(20));
        QCOMPARE(keys(store), (QList<int> { 1, 2, 20, 3, 4 }));
        store.insertEmpty(store.count());
        store.replace(5, packed(50));
        store.remove(0);
        QCOMPARE(keys(store), (QList<int> { 2, 20, 3, 4, 50 }));
        const char* kept = store.row(1);
        store.replace(1, packed(21, QStringLiteral("daha uzun bir metin")));
        QVERIFY(store.row(1) != kept);
        QCOMPARE(keys(store), (QList<int> { 2, 21, 3, 4, 50 }));
        QCOMPARE(RowCodec::decode(m_columns, store.row(1), 1).toString(), QStringLiteral("daha uzun bir metin"));
    }

    void sortKeepsEqualRowsInOrder()
    {
        RowStore store;
        const QStringList names { "b", "a", "b", "a", "c" };
        for (int i = 0; i < names.size(); ++i)
            store.append(packed(i, names[i]));
        store.sort([this](const char* x, const char* y) {
            return RowCodec::decode(m_columns, x, 1).toString() < RowCodec::decode(m_columns, y, 1).toString();
        });
        QCOMPARE(keys(store), (QList<int> { 1, 3, 0, 2, 4 }));
        QList<int> walked;
        for (const char* row : store)
            walked << RowCodec::decode(m_columns, row, 0).toInt();
        QCOMPARE(walked, keys(store));
    }

    void clearFreesTheBlocks()
    {
        RowStore store;
        for (int i = 0; i < 10; ++i)
            store.append(packed(i));
        store.append(packedOfSize(RowStore::kBlockSize));
        QVERIFY(store.memoryUsage() > 2 * RowStore::kBlockSize);
        store.clear();
        QCOMPARE(store.count(), 0);
        QVERIFY(store.memoryUsage() < 1024);
        store.append(packed(7));
        QCOMPARE(keys(store), QList<int> { 7 });
    }
};

QTEST_GUILESS_MAIN(TestRowStore)
#include "test_row_store.moc"
