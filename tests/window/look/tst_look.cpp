// The window as a user sees it, in real screenshots of its X11 window
// (ImageMagick's `import -window`): every page (Master, Relay 1, Relay 2,
// Data), with the settings disabled (review) and enabled (edit), under the
// style's own light palette, under a dark one and under a light one whose
// disabled fields are dark. Inside each caption, setting control, status
// label and data cell, the text's most contrasting pixel against the
// control's background must reach 4.5:1 (support/TestContrast.h); a disabled
// control must still look different from an enabled one; the status panel
// must follow the palette. The same under a platform theme's palettes
// (MVQ_LOOK_THEME). MVQ_LOOK_DIR keeps the pictures.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>

#include "support/TestContrast.h"
#include "support/TestWindow.h"

namespace
{

using TestContrast::Contrast;
using TestContrast::ReadsAsText;

// A dark palette as dark desktop themes give it: light text on dark
// fields, and disabled text of their own that is hard to read (3:1).
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x2A, 0x2A, 0x2A), text(0xF0, 0xF0, 0xF0);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Light, QColor(0x5A, 0x5A, 0x5A));
        p.setColor(group, QPalette::Midlight, QColor(0x48, 0x48, 0x48));
        p.setColor(group, QPalette::Mid, QColor(0x28, 0x28, 0x28));
        p.setColor(group, QPalette::Dark, QColor(0x1E, 0x1E, 0x1E));
        p.setColor(group, QPalette::Shadow, QColor(0x14, 0x14, 0x14));
        p.setColor(group, QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, window);
        p.setColor(group, QPalette::ToolTipText, text);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x7F, 0x7F, 0x7F));
    return p;
}

// The style's light palette with the disabled fields, buttons and window of
// a theme that greys them out dark: disabled text made to read on those
// would not read on the window the program lays its disabled fields on.
QPalette DarkDisabledFieldsPalette()
{
    QPalette p = QApplication::style()->standardPalette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(QPalette::Disabled, role, QColor(0x3C, 0x3C, 0x3C));
    return p;
}

struct Look {
    QColor Background; // the most frequent colour of the area
    QColor Ink;        // its pixel of most contrast to the background
    double Contrast = 1;
};

Look LookOf(const QImage& image, const QRect& area)
{
    Look look;
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            look.Background = QColor(it.key());
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double contrast = Contrast(it.key(), look.Background.rgb());
        if (contrast > look.Contrast) {
            look.Contrast = contrast;
            look.Ink = QColor(it.key());
        }
    }
    return look;
}

// Where a control draws its text, in the window's logical pixels.
QRect TextArea(QWidget* widget)
{
    QRect area;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        area = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        area = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        area = label->contentsRect();
    } else {
        area = widget->rect();
    }
    return area.adjusted(1, 1, -1, -1);
}

// An area of `widget` in the screenshot of `window`, in device pixels.
Look LookIn(const QImage& image, const QWidget& window, const QWidget* widget, const QRect& area, qreal ratio)
{
    const QPointF topLeft = QPointF(widget->mapTo(&window, area.topLeft())) * ratio;
    return LookOf(image, QRect(topLeft.toPoint(), (QSizeF(area.size()) * ratio).toSize()));
}

QString Named(const QWidget* widget)
{
    return widget->objectName();
}

} // namespace

class LookTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void pagesReadInEveryPalette();
    void statusValuesStandApart();

  private:
    QImage Screenshot(const QWidget& window, const QString& name);
    QString KeepDir;
    bool ThemeOnly = false;
    QPalette ThemePalette;
};

void LookTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("screenshots need a real X server (xcb)");
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        QSKIP("ImageMagick's import is not installed");
    // With MVQ_LOOK_THEME=light or dark the palette is the platform theme's
    // own (as QT_QPA_PLATFORMTHEME and the desktop give it), the only one
    // tried; otherwise the Fusion style's light palette and a dark one.
    const QString theme = qEnvironmentVariable("MVQ_LOOK_THEME");
    ThemeOnly = !theme.isEmpty();
    if (ThemeOnly) {
        ThemePalette = QApplication::palette();
        const bool dark = ThemePalette.color(QPalette::Window).lightness() < 128;
        if (dark != (theme == QLatin1String("dark")))
            QSKIP(qPrintable(QStringLiteral("the platform theme %1 gives no %2 palette (its plugin is missing?)")
                                 .arg(qEnvironmentVariable("QT_QPA_PLATFORMTHEME"), theme)));
    } else {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    KeepDir = qEnvironmentVariable("MVQ_LOOK_DIR");
    if (!KeepDir.isEmpty())
        QDir().mkpath(KeepDir);
}

QImage LookTest::Screenshot(const QWidget& window, const QString& name)
{
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QString::number(window.winId()), QStringLiteral("png:-")});
    if (!import.waitForFinished(30000) || import.exitCode() != 0)
        qFatal("import failed: %s", import.readAllStandardError().constData());
    QImage image = QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        qFatal("import gave no picture");
    if (!KeepDir.isEmpty())
        image.save(KeepDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

void LookTest::pagesReadInEveryPalette()
{
    TestFolder folder;
    folder.WriteIni("[Setup]\r\nDebug=1\r\nCalibrate=1\r\n");
    auto w = folder.Open();
    Ui::TMVQ40Setup* f = WindowProbe::Form(*w);
    // Words 9 and 10 failed a verify: red on the Data page.
    WindowProbe::VerifyErrors(*w)[9] = 1;
    WindowProbe::VerifyErrors(*w)[10] = 1;
    WindowProbe::RefreshDataView(*w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const qreal ratio = w->devicePixelRatioF();
    const QStringList pages = {QStringLiteral("master"), QStringLiteral("relay1"), QStringLiteral("relay2"),
                               QStringLiteral("data")};
    const QList<QWidget*> panels = {f->PanelMaster, f->PanelRelay1, f->PanelRelay2, nullptr};

    struct Tried {
        const char* Name;
        QPalette Palette;
    };
    const QList<Tried> palettes =
        ThemeOnly ? QList<Tried>{{ThemePalette.color(QPalette::Window).lightness() < 128 ? "dark" : "light", {}}}
                  : QList<Tried>{{"light", QApplication::style()->standardPalette()},
                                 {"dark", DarkPalette()},
                                 {"darkdisabled", DarkDisabledFieldsPalette()}};
    for (const Tried& tried : palettes) {
        const bool dark = qstrcmp(tried.Name, "dark") == 0;
        if (!ThemeOnly)
            QApplication::setPalette(tried.Palette);
        // The status panel is a stripe of the palette's own lightness.
        QTRY_COMPARE(f->PanelStatus->palette().color(QPalette::Disabled, QPalette::Window).lightness() < 128, dark);
        // Under the style's own light palette it keeps its light grey.
        if (!ThemeOnly && !dark)
            QCOMPARE(f->PanelStatus->palette().color(QPalette::Disabled, QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        // The look of each page's settings that edit mode enables, to tell
        // the review mode's from.
        QHash<QString, Look> edited;
        for (const bool review : {false, true}) {
            WindowProbe::EnterStates(*w, review ? ScreenState::ViewProject : ScreenState::EditProject,
                                     TargetActivity::TargetIdle);
            for (int page = 0; page < pages.size(); ++page) {
                f->TabSetMain->setCurrentIndex(page);
                QCoreApplication::processEvents();
                const QString shot = QStringLiteral("%1-%2-%3").arg(tried.Name, review ? "view" : "edit", pages[page]);
                // Painting is done once nothing more is pending.
                QTRY_VERIFY(f->NotebookMain->currentIndex() == page && !f->NotebookMain->currentWidget()->isHidden());
                QTest::qWait(0);
                const QImage image = Screenshot(*w, shot);
                QList<QWidget*> checked;
                QWidget* current = f->NotebookMain->currentWidget();
                for (QWidget* widget : current->findChildren<QWidget*>()) {
                    const bool setting = qobject_cast<QComboBox*>(widget) || qobject_cast<QCheckBox*>(widget) ||
                                         qobject_cast<QLabel*>(widget);
                    if (setting && widget->isVisible() && widget != f->CmbBoxDescription &&
                        !f->CmbBoxDescription->isAncestorOf(widget) && widget->parentWidget() != f->CmbBoxDescription)
                        checked << widget;
                }
                if (page == 3) {
                    QTableWidget* grid = f->StringGridData;
                    for (int r = 0; r < grid->rowCount(); ++r)
                        for (int c = 0; c < grid->columnCount(); ++c) {
                            const QRect cell = grid->visualRect(grid->model()->index(r, c));
                            const Look look = LookIn(image, *w, grid->viewport(), cell, ratio);
                            QVERIFY2(look.Contrast >= ReadsAsText,
                                     qPrintable(QStringLiteral("%1: cell %2,%3: %4 on %5, %6:1")
                                                    .arg(shot)
                                                    .arg(c)
                                                    .arg(r)
                                                    .arg(look.Ink.name(), look.Background.name())
                                                    .arg(look.Contrast, 0, 'f', 2)));
                            const bool marked = r == 1 && (c == 2 || c == 3);
                            const QColor ink = look.Ink.toRgb();
                            QVERIFY2(
                                (ink.red() - ink.green() > 60 && ink.red() - ink.blue() > 60) == marked,
                                qPrintable(
                                    QStringLiteral("%1: cell %2,%3 in %4").arg(shot).arg(c).arg(r).arg(ink.name())));
                        }
                }
                QVERIFY2(page == 3 || !checked.isEmpty(), qPrintable(shot));
                for (QWidget* widget : checked) {
                    const Look look = LookIn(image, *w, widget, TextArea(widget), ratio);
                    const QString where = QStringLiteral("%1: %2: %3 on %4, %5:1")
                                              .arg(shot, Named(widget), look.Ink.name(), look.Background.name())
                                              .arg(look.Contrast, 0, 'f', 2);
                    QVERIFY2(look.Contrast >= ReadsAsText, qPrintable(where));
                    if (page < 3 && panels[page]->isAncestorOf(widget) && !qobject_cast<QLabel*>(widget)) {
                        const Look all = LookIn(image, *w, widget, widget->rect(), ratio);
                        if (!review) {
                            if (widget->isEnabled())
                                edited.insert(Named(widget), all);
                        } else if (edited.contains(Named(widget))) {
                            // Disabled, it is drawn otherwise than enabled:
                            // its field or its frame.
                            QVERIFY2(!widget->isEnabled(), qPrintable(where));
                            const Look enabled = edited.value(Named(widget));
                            QVERIFY2(all.Background != enabled.Background || all.Ink != enabled.Ink,
                                     qPrintable(where + QStringLiteral(" looks as when enabled")));
                        }
                    }
                }
                // The status panel's texts read as well.
                for (QLabel* label : f->NotebookStatus->currentWidget()->findChildren<QLabel*>()) {
                    if (!label->isVisible())
                        continue;
                    const Look look = LookIn(image, *w, label, TextArea(label), ratio);
                    QVERIFY2(look.Contrast >= ReadsAsText,
                             qPrintable(QStringLiteral("%1: %2: %3:1").arg(shot, Named(label)).arg(look.Contrast)));
                }
            }
        }
    }
}

// Each status value starts a gap after its caption's text ends ("Programmer:"
// then "?", not "Programmer:?"): at least a blank wide, and nothing drawn in
// between.
void LookTest::statusValuesStandApart()
{
    TestFolder folder;
    auto w = folder.Open();
    Ui::TMVQ40Setup* f = WindowProbe::Form(*w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const qreal ratio = w->devicePixelRatioF();
    const QList<QPair<QLabel*, QLabel*>> pairs = {{f->LabelStatTarget, f->LabelStatTxtTarget},
                                                  {f->LabelStatSW, f->LabelStatTxtSoft},
                                                  {f->LabelStatAction, f->LabelStatTxtAction},
                                                  {f->LabelStatAddress, f->LabelStatTxtAddress}};
    for (int page : {0, 1}) {
        f->NotebookStatus->setCurrentIndex(page);
        for (const auto& [caption, value] : pairs)
            if (caption->parentWidget() == f->NotebookStatus->currentWidget())
                value->setText(QStringLiteral("100%"));
        QCoreApplication::processEvents();
        const QImage image = Screenshot(*w, QStringLiteral("status-%1").arg(page));
        for (const auto& [caption, value] : pairs) {
            if (caption->parentWidget() != f->NotebookStatus->currentWidget())
                continue;
            const QFontMetrics metrics(caption->font());
            const int captionEnd = caption->contentsRect().left() + metrics.horizontalAdvance(caption->text());
            const int valueStart = value->x() - caption->x() + value->contentsRect().left() + value->indent();
            const QString where = QStringLiteral("%1 %2").arg(caption->text(), value->text());
            QVERIFY2(valueStart - captionEnd >= metrics.horizontalAdvance(QLatin1Char(' ')), qPrintable(where));
            // A pixel of margin either side for the glyphs drawn at another scale.
            const QRect gap(captionEnd + 2, 0, valueStart - captionEnd - 4, caption->height());
            const Look look = LookIn(image, *w, caption, gap, ratio);
            QVERIFY2(look.Contrast < 1.5, qPrintable(where + QStringLiteral(": ink in the gap")));
        }
    }
}

QTEST_MAIN(LookTest)
#include "tst_look.moc"
