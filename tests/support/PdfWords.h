// The words of a PDF page with their boxes, as pdftotext finds them.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <algorithm>

struct PdfWord {
    QString Text;
    double XMin, YMin, XMax;
};

// Every word of the document, in pdftotext's order, boxes in points.
inline QList<PdfWord> PdfWords(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    const QString page = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(4);
        text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&apos;"), QLatin1String("'"));
        text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return words;
}

// The words of the page's last line (the footer) from left to right.
inline QList<PdfWord> FooterWords(const QString& pdf)
{
    const QList<PdfWord> words = PdfWords(pdf);
    double last = 0;
    for (const PdfWord& w : words)
        last = std::max(last, w.YMin);
    QList<PdfWord> footer;
    for (const PdfWord& w : words)
        if (w.YMin > last - 2)
            footer.append(w);
    std::sort(footer.begin(), footer.end(), [](const PdfWord& a, const PdfWord& b) { return a.XMin < b.XMin; });
    return footer;
}
