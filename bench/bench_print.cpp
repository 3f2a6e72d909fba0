// One page printed to PDF through the Print button's handler, from the
// click to the document handed over; median of many jobs.
#include <QFileInfo>
#include <QPrinter>

#include <chrono>

#include "BenchWindow.h"

int main(int argc, char* argv[])
{
    Bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 30;

    TestFolder folder;
    const QString pdf = folder.Dir() + QStringLiteral("page.pdf");
    Environment env = folder.Env();
    env.RunPrintDialog = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    auto w = folder.Open(env);
    WindowProbe::ScreenState(*w) = ScreenState::ViewProject;
    WindowProbe::UpdateControlStates(*w);

    std::vector<double> samples;
    for (int i = -2; i < runs; ++i) {
        QFile::remove(pdf);
        const auto start = std::chrono::steady_clock::now();
        WindowProbe::ButtonProjectPrintClick(*w);
        const auto end = std::chrono::steady_clock::now();
        // The second after the job, at once.
        WindowProbe::TimerPrintTimer(*w);
        if (!QFileInfo::exists(pdf)) {
            Bench::ReportBoxes("print", "pdf", *folder.Dialogs);
            std::printf("NOTE print no PDF was written\n");
            return 1;
        }
        if (i >= 0)
            samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    const Bench::Stats stats = Bench::Summarise(samples);
    Bench::Line("print", "page-to-pdf")
        .Add("runs", (long long)stats.Count)
        .Add("median_ms", stats.Median, 2)
        .Add("p99_ms", stats.P99, 2)
        .Add("pdf_bytes", (long long)QFileInfo(pdf).size())
        .Print();
    return Bench::ReportBoxes("print", "pdf", *folder.Dialogs) ? 0 : 1;
}
