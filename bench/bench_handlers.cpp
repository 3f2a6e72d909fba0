// The handlers a user waits for at every click: ControlsMasterChange (with
// the RefreshDataView it ends in) and DecodeSetupImage + CheckSettings,
// each run many times in one process; median and 99th percentile.
#include <QComboBox>

#include <chrono>
#include <functional>

#include "BenchWindow.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int Warmup = 200;
int Runs = 20000;

// Times each call of step separately; prepare runs untimed before it. The
// event loop runs now and then, outside the timing, as it would between
// two clicks.
Bench::Stats TimeEach(const std::function<void(int)>& prepare, const std::function<void()>& step)
{
    std::vector<double> samples;
    samples.reserve(size_t(Runs));
    for (int i = -Warmup; i < Runs; ++i) {
        prepare(i);
        const auto start = Clock::now();
        step();
        const auto end = Clock::now();
        if (i >= 0)
            samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (i % 64 == 0)
            QCoreApplication::processEvents();
    }
    return Bench::Summarise(std::move(samples));
}

void Report(const char* caseName, const Bench::Stats& stats)
{
    Bench::Line("handlers", caseName)
        .Add("runs", (long long)stats.Count)
        .Add("median_us", stats.Median, 2)
        .Add("p99_us", stats.P99, 2)
        .Add("max_us", stats.Max, 1)
        .Print();
}

// Selects the first item with the text, as a user's pick would (the
// handler itself is called by the caller).
void Pick(QComboBox* list, const char* text)
{
    list->setCurrentIndex(list->findText(QString::fromUtf8(text), Qt::MatchFixedString));
}

} // namespace

int main(int argc, char* argv[])
{
    Bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    if (argc > 1)
        Runs = std::max(100, atoi(argv[1]));

    TestFolder folder;
    auto w = folder.Open();
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);

    // Nothing changed since the last run: the rules find every box as
    // they would set it.
    Report("ControlsMasterChange/unchanged", TimeEach([](int) {}, [&] { WindowProbe::ControlsMasterChange(*w); }));

    // A master limit switched on and off in turn: the rules enable and
    // check (or uncheck and disable) the boxes of both relays, whose own
    // handlers re-encode the relay words.
    Report("ControlsMasterChange/limit-toggled", TimeEach([&](int i) { Pick(f.CmbBoxVoltMin, i % 2 ? "-5 %" : "OFF"); },
                                                          [&] { WindowProbe::ControlsMasterChange(*w); }));

    // Two images in turn, the defaults and one with every limit and the
    // calibration on, as selecting another project does.
    WindowProbe::LoadDefaultSettings(*w);
    WindowProbe::ControlsMasterChange(*w);
    const ImageWords defaults = WindowProbe::SetupImage(*w);
    for (auto [list, text] : {std::pair{f.CmbBoxVoltMin, "-5 %"},
                              {f.CmbBoxVoltMax, "+5 %"},
                              {f.CmbBoxVoltAsym, "5 %"},
                              {f.CmbBoxFreqMin, "-2 Hz"},
                              {f.CmbBoxFreqMax, "+2 Hz"},
                              {f.CmbBoxFreqDfDt, "1.0 Hz / S"},
                              {f.CmbBoxPhShift, "10 deg."}})
        Pick(list, text);
    f.ChkBoxCalibrate->setChecked(true);
    f.ChkBoxDynEnb->setChecked(true);
    WindowProbe::ControlsMasterChange(*w);
    const ImageWords settingsOn = WindowProbe::SetupImage(*w);
    if (settingsOn == defaults)
        std::printf("NOTE handlers the second image equals the defaults\n");
    Report("DecodeSetupImage+CheckSettings/alternating",
           TimeEach([&](int i) { WindowProbe::SetupImage(*w) = i % 2 ? settingsOn : defaults; },
                    [&] {
                        WindowProbe::DecodeSetupImage(*w);
                        WindowProbe::CheckSettings(*w);
                    }));

    Bench::ReportBoxes("handlers", "all", *folder.Dialogs);
    return 0;
}
