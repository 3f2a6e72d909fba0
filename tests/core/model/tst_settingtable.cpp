// The table format of export and import: fields quoted where they must be,
// and tables as spreadsheets write them read back field for field.
#include <QTest>

#include "core/model/SettingTable.h"

using SettingTable::Row;

// addColumn and QFETCH carry column values through Qt's meta-type system, so the types from
// outside Qt are declared before the test data uses them.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(std::vector<Row>)

class TestSettingTable : public QObject
{
    Q_OBJECT

  private slots:
    void linesQuoteWhatMustBeQuoted()
    {
        // Neither a space nor an empty field calls for quotes; the empty last field shows only as
        // the comma before the line end.
        QCOMPARE(SettingTable::CsvLine({"a", "b c", ""}), std::string("a,b c,\r\n"));
        // A quote inside a field is doubled within the enclosing quotes, while the two UTF-8 bytes
        // of the last field pass through unquoted and unchanged.
        QCOMPARE(SettingTable::CsvLine({"x,y", "say \"hi\"", "two\r\nlines", "\xC3\xA9"}),
                 std::string("\"x,y\",\"say \"\"hi\"\"\",\"two\r\nlines\",\xC3\xA9\r\n"));
        // A carriage return alone, a semicolon and a tab end a line or a
        // field for one spreadsheet or another.
        QCOMPARE(SettingTable::CsvLine({"a\rb", "c;d", "e\tf", "g\n"}),
                 std::string("\"a\rb\",\"c;d\",\"e\tf\",\"g\n\"\r\n"));
    }

    void separators_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<char>("separator");
        QTest::addColumn<std::vector<Row>>("rows");
        // The first line holds one comma and one semicolon: the tie goes to the comma, and the
        // semicolon stays inside its field.
        QTest::newRow("comma") << std::string("a,b;c\r\n1,2\r\n") << ',' << std::vector<Row>{{"a", "b;c"}, {"1", "2"}};
        // The second line has as many commas as semicolons, two each; the first line, with
        // semicolons only, settles it.
        QTest::newRow("semicolon, decimal commas")
            << std::string("a;b;c\r\n0,5;1,5;x\r\n") << ';' << std::vector<Row>{{"a", "b", "c"}, {"0,5", "1,5", "x"}};
        QTest::newRow("tab") << std::string("a\tb\r\n1\t2\r\n") << '\t' << std::vector<Row>{{"a", "b"}, {"1", "2"}};
        // Counting the two quoted semicolons would outvote the single comma outside the quotes.
        QTest::newRow("separators in quotes do not count")
            << std::string("\"a;b;c\",d\n") << ',' << std::vector<Row>{{"a;b;c", "d"}};
        // The byte order mark must not make the first line count as filled: the choice falls on
        // "a;b", and the blank lines give no rows.
        QTest::newRow("the first line that is not blank")
            << std::string("\xEF\xBB\xBF\r\n\r\na;b\r\n1,2;3\r\n") << ';' << std::vector<Row>{{"a", "b"}, {"1,2", "3"}};
        // A first line without any separator yields the comma, even though a semicolon follows on
        // the next line; "b;c" thus stays one field.
        QTest::newRow("one column: a comma") << std::string("a\r\nb;c\r\n") << ',' << std::vector<Row>{{"a"}, {"b;c"}};
    }
    void separators()
    {
        QFETCH(std::string, text);
        QFETCH(char, separator);
        QFETCH(std::vector<Row>, rows);
        QCOMPARE(SettingTable::SeparatorOf(text), separator);
        const SettingTable::Parsed parsed = SettingTable::ParseCsv(text, separator);
        // Checked before the rows, so that a refused table shows the parser's own message instead
        // of a bare mismatch.
        QVERIFY2(parsed.Error.empty(), parsed.Error.c_str());
        QVERIFY(parsed.Rows == rows);
    }

    // Each row is used in both directions: cell to neutralized, and neutralized back to cell.
    void formulasAreKeptAsText_data()
    {
        QTest::addColumn<std::string>("cell");
        QTest::addColumn<std::string>("neutralized");
        QTest::newRow("=") << std::string("=1+2") << std::string("'=1+2");
        QTest::newRow("+") << std::string("+15 %") << std::string("'+15 %");
        QTest::newRow("-") << std::string("-5 %") << std::string("'-5 %");
        QTest::newRow("@") << std::string("@SUM(A1)") << std::string("'@SUM(A1)");
        QTest::newRow("tab") << std::string("\tx") << std::string("'\tx");
        QTest::newRow("carriage return") << std::string("\rx") << std::string("'\rx");
        // Without the second quote, this cell would be stored just like a neutralized "=1", and
        // reading it back would lose the user's own quote.
        QTest::newRow("a quote before a formula") << std::string("'=1") << std::string("''=1");
        QTest::newRow("two quotes before a formula") << std::string("''-1") << std::string("'''-1");
        // Quotes with no formula start after them get no extra one, so Plain must also leave them
        // in place.
        QTest::newRow("a quote alone") << std::string("'") << std::string("'");
        QTest::newRow("a quote before text") << std::string("'x") << std::string("'x");
        QTest::newRow("a formula inside") << std::string("a=1") << std::string("a=1");
        QTest::newRow("empty") << std::string() << std::string();
    }
    void formulasAreKeptAsText()
    {
        QFETCH(std::string, cell);
        QFETCH(std::string, neutralized);
        QCOMPARE(SettingTable::Neutralized(cell), neutralized);
        // The comparison above has shown that this text equals Neutralized(cell), so this
        // completes the round trip.
        QCOMPARE(SettingTable::Plain(neutralized), cell);
    }

    void tablesReadBack_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<std::vector<Row>>("rows");
        QTest::newRow("CRLF") << std::string("a,b\r\n1,2\r\n") << std::vector<Row>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("LF, no last line end") << std::string("a,b\n1,2") << std::vector<Row>{{"a", "b"}, {"1", "2"}};
        // The literal is split because a hex escape takes in every hex digit that follows: "\xBFa"
        // would be read as one oversized character.
        QTest::newRow("byte order mark") << std::string("\xEF\xBB\xBF"
                                                        "a\r\n")
                                         << std::vector<Row>{{"a"}};
        QTest::newRow("blank lines") << std::string("a\r\n\r\n\nb\r\n") << std::vector<Row>{{"a"}, {"b"}};
        // The comma that ends the second line opens one more field, so "z," gives two fields, the
        // last one empty.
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
        // Rows are compared, not text: the input may have had a byte order mark, bare LF ends or
        // blank lines that CsvLine does not reproduce.
        for (const Row& row : rows)
            written += SettingTable::CsvLine(row);
        QVERIFY(SettingTable::ParseCsv(written).Rows == rows);
    }

    void faultsNameTheirLine_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<int>("line");
        // Lines count from 1, and the fault belongs to the line where the quote opens (2), not to
        // the end of the text where the search for its partner stops.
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

// This main creates no application object, so tests added here cannot rely on one, for instance
// for an event loop.
QTEST_APPLESS_MAIN(TestSettingTable)
#include "tst_settingtable.moc"
