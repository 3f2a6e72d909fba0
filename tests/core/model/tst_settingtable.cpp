// The table format of export and import: fields quoted where they must be,
// and tables as spreadsheets write them read back field for field.
#include <QTest>

#include "core/model/SettingTable.h"

using SettingTable::Row;

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(std::vector<Row>)

class TestSettingTable : public QObject
{
    Q_OBJECT

  private slots:
    void linesQuoteWhatMustBeQuoted()
    {
        QCOMPARE(SettingTable::CsvLine({"a", "b c", ""}), std::string("a,b c,\r\n"));
        QCOMPARE(SettingTable::CsvLine({"x,y", "say \"hi\"", "two\r\nlines", "\xC3\xA9"}),
                 std::string("\"x,y\",\"say \"\"hi\"\"\",\"two\r\nlines\",\xC3\xA9\r\n"));
    }

    void tablesReadBack_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<std::vector<Row>>("rows");
        QTest::newRow("CRLF") << std::string("a,b\r\n1,2\r\n") << std::vector<Row>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("LF, no last line end") << std::string("a,b\n1,2") << std::vector<Row>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("byte order mark") << std::string("\xEF\xBB\xBF"
                                                        "a\r\n")
                                         << std::vector<Row>{{"a"}};
        QTest::newRow("blank lines") << std::string("a\r\n\r\n\nb\r\n") << std::vector<Row>{{"a"}, {"b"}};
        QTest::newRow("quoted line ends and quotes") << std::string("\"x\r\ny\",\"a \"\"q\"\"\",\"\"\r\nz,\r\n")
                                                     << std::vector<Row>{{"x\r\ny", "a \"q\"", ""}, {"z", ""}};
        QTest::newRow("a lone carriage return inside a field")
            << std::string("a\rb,c\r\n") << std::vector<Row>{{"a\rb", "c"}};
    }
    void tablesReadBack()
    {
        QFETCH(std::string, text);
        QFETCH(std::vector<Row>, rows);
        const SettingTable::Parsed parsed = SettingTable::ParseCsv(text);
        QVERIFY2(parsed.Error.empty(), parsed.Error.c_str());
        QVERIFY(parsed.Rows == rows);
        // What CsvLine writes reads back the same.
        std::string written;
        for (const Row& row : rows)
            written += SettingTable::CsvLine(row);
        QVERIFY(SettingTable::ParseCsv(written).Rows == rows);
    }

    void faultsNameTheirLine_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("no closing quote") << std::string("a\r\n\"b\r\nc\r\n") << 2;
        QTest::newRow("text after a closing quote") << std::string("a\n\"b\"c\n") << 2;
        QTest::newRow("quote inside a plain field") << std::string("a\nb\nc\"d\n") << 3;
    }
    void faultsNameTheirLine()
    {
        QFETCH(std::string, text);
        QFETCH(int, line);
        const SettingTable::Parsed parsed = SettingTable::ParseCsv(text);
        QVERIFY(!parsed.Error.empty());
        QCOMPARE(parsed.ErrorLine, line);
    }
};

QTEST_APPLESS_MAIN(TestSettingTable)
#include "tst_settingtable.moc"
