// The readable palette made from a theme's: every disabled text colour at
// least 4.5:1 on the background it is drawn on, which is the window's (the
// disabled fields lie flat on it) whatever the theme gives its disabled
// fields; the same palette given again comes back unchanged; the marked
// words of the Data page red yet readable on any base. Measured with the
// tests' own contrast (support/TestContrast.h).
#include <QTest>

#include "support/TestContrast.h"
#include "window/ReadablePalette.h"

namespace
{

struct TextOn {
    QPalette::ColorRole Text;
    QPalette::ColorRole Background;
    const char* Name;
};

constexpr TextOn Texts[] = {
    {QPalette::WindowText, QPalette::Window, "window text"},
    {QPalette::Text, QPalette::Base, "text"},
    {QPalette::ButtonText, QPalette::Button, "button text"},
    {QPalette::PlaceholderText, QPalette::Base, "placeholder text"},
};

// A theme's palette: its window, fields and text, and what it gives its
// disabled backgrounds and text.
QPalette Theme(QRgb window, QRgb base, QRgb text, QRgb disabledBackground, QRgb disabledText)
{
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, QColor(window));
        p.setColor(group, QPalette::Button, QColor(window));
        p.setColor(group, QPalette::Base, QColor(base));
        for (const TextOn& role : Texts)
            p.setColor(group, role.Text, QColor(text));
    }
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(QPalette::Disabled, role, QColor(disabledBackground));
    for (const TextOn& role : Texts)
        p.setColor(QPalette::Disabled, role.Text, QColor(disabledText));
    return p;
}

// The colour as it is drawn: 8 bits a channel, opaque.
QRgb Drawn(const QColor& colour)
{
    return qRgb(colour.red(), colour.green(), colour.blue());
}

} // namespace

class PaletteTest : public QObject
{
    Q_OBJECT

  private slots:
    void disabledTextReads_data();
    void disabledTextReads();
    void verifyMarksRead_data();
    void verifyMarksRead();
};

void PaletteTest::disabledTextReads_data()
{
    QTest::addColumn<QPalette>("theme");
    QTest::newRow("light") << Theme(0xEFEFEF, 0xFFFFFF, 0x000000, 0xEFEFEF, 0xBEBEBE);
    QTest::newRow("dark, faint disabled text") << Theme(0x353535, 0x2A2A2A, 0xF0F0F0, 0x353535, 0x7F7F7F);
    // Disabled text made to read on the theme's own disabled background
    // would not read on the window it is drawn on.
    QTest::newRow("light, dark disabled fields") << Theme(0xEFEFEF, 0xFFFFFF, 0x000000, 0x3C3C3C, 0xC0C0C0);
    QTest::newRow("dark, light disabled fields") << Theme(0x353535, 0x2A2A2A, 0xF0F0F0, 0xD0D0D0, 0x404040);
    // Active text that just reads (4.54:1): dimmed a little, it would no
    // longer.
    QTest::newRow("mid grey") << Theme(0x767676, 0x767676, 0xFFFFFF, 0x767676, 0xA0A0A0);
}

void PaletteTest::disabledTextReads()
{
    QFETCH(QPalette, theme);
    const QPalette readable = ReadableDisabledPalette(theme);
    const QColor window = theme.color(QPalette::Active, QPalette::Window);
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        QCOMPARE(readable.color(QPalette::Disabled, role), window);
    for (const TextOn& role : Texts) {
        const QRgb text = Drawn(readable.color(QPalette::Disabled, role.Text));
        const QRgb background = Drawn(readable.color(QPalette::Disabled, role.Background));
        const double contrast = TestContrast::Contrast(text, background);
        QVERIFY2(contrast >= TestContrast::ReadsAsText,
                 qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                .arg(QLatin1String(role.Name), QColor(text).name(), QColor(background).name())
                                .arg(contrast, 0, 'f', 2)));
    }
    // The active and inactive groups stay the theme's.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (const TextOn& role : Texts)
            QCOMPARE(readable.color(group, role.Text), theme.color(group, role.Text));
    QCOMPARE(ReadableDisabledPalette(readable), readable);
}

void PaletteTest::verifyMarksRead_data()
{
    QTest::addColumn<QColor>("base");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("light grey") << QColor(0xEF, 0xEF, 0xEF);
    QTest::newRow("dark") << QColor(0x2A, 0x2A, 0x2A);
    QTest::newRow("black") << QColor(Qt::black);
}

void PaletteTest::verifyMarksRead()
{
    QFETCH(QColor, base);
    const QColor mark = VerifyMarkColour(base).toRgb();
    const double contrast = TestContrast::Contrast(Drawn(mark), Drawn(base));
    QVERIFY2(contrast >= TestContrast::ReadsAsText,
             qPrintable(QStringLiteral("%1 on %2, %3:1").arg(mark.name(), base.name()).arg(contrast, 0, 'f', 2)));
    // Still red: far more red than green or blue.
    QVERIFY2(mark.red() - mark.green() > 60 && mark.red() - mark.blue() > 60, qPrintable(mark.name()));
}

QTEST_MAIN(PaletteTest)
#include "tst_palette.moc"
