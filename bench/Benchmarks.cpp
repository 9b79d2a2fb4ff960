// What Tessivo's work costs: building the main window, one whole hint
// cycle, painting a graphic hint, loading bitmaps, and the duration
// conversions. Figures only; nothing here passes or fails.
#include "UnitFormTessivo.h"
#include "UnitGraphicHintWindow.h"

#include "support/BitmapFiles.h"
#include "support/HintPicture.h"
#include "support/ManualClock.h"
#include "support/QuietQt.h"

#include "classlib/Application.h"
#include "classlib/Bitmap.h"
#include "classlib/HintManager.h"
#include "classlib/HintTrace.h"
#include "classlib/HintWindow.h"
#include "classlib/NumberFormat.h"
#include "classlib/SysUtils.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

long MinorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A shown main window with the hint manager on a clock the benchmark moves.
class Window {
public:
    Window() : form_(std::make_unique<TFormTessivo>(nullptr))
    {
        auto clock = std::make_unique<TManualClock>();
        clock_ = clock.get();
        Application->HintManager().MouseLeft();
        Application->HintManager().SetClock(std::move(clock));
        form_->Create();
        form_->Show();
    }
    ~Window()
    {
        Application->HintManager().MouseLeft();
        HintWindowClass = ClassRef<THintWindow>();
    }

    // From the mouse coming to rest to the hint window painted.
    void ShowHintOf(TControl& Control)
    {
        const TRect area = Control.ScreenRect();
        Application->HintManager().MouseMoved(&Control, {area.Left + 5, area.Top + 5});
        clock_->Advance(Application->HintPause());
        if (THintWindow* hint = Application->HintManager().Window(); hint && hint->Visible())
            benchmark::DoNotOptimize(WidgetOf(*hint).grab());
    }
    // The mouse leaves, and the window system's events are handled as the
    // message loop would between two hints.
    void MouseLeaves()
    {
        Application->HintManager().MouseLeft();
        QCoreApplication::processEvents();
    }
    TFormTessivo& Form() { return *form_; }

private:
    std::unique_ptr<TFormTessivo> form_;
    TManualClock* clock_ = nullptr;
};

void BuildMainForm(benchmark::State& State)
{
    for (auto _ : State) {
        TFormTessivo form(nullptr);
        form.Create();
        benchmark::DoNotOptimize(form.ComponentCount());
    }
}
BENCHMARK(BuildMainForm)->Unit(benchmark::kMicrosecond);

// The trace of hints, on while the switch lives when it is made on, as
// --trace-hints turns it on. Its lines are formatted and handed to Qt's
// logging, which passes them to a handler that drops them: the cost of the
// trace without the cost of a terminal.
class TraceSwitch {
public:
    explicit TraceSwitch(bool On) : on_(On)
    {
        if (!on_)
            return;
        previous_ = qInstallMessageHandler(Drop);
        TurnHintTraceOn();
    }
    ~TraceSwitch()
    {
        if (!on_)
            return;
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
    }
    TraceSwitch(const TraceSwitch&) = delete;
    TraceSwitch& operator=(const TraceSwitch&) = delete;

private:
    static void Drop(QtMsgType, const QMessageLogContext&, const QString& Message)
    {
        benchmark::DoNotOptimize(Message.size());
    }

    bool on_;
    QtMessageHandler previous_ = nullptr;
};

// Arguments: 0 standard window, 1 graphic window, 2 switching class every
// hint; the trace of hints off (0) or on (1).
void HintCycle(benchmark::State& State)
{
    Window window;
    const TraceSwitch trace(State.range(1) == 1);
    int hint = 0;
    for (auto _ : State) {
        const bool graphic = State.range(0) == 1 || (State.range(0) == 2 && hint % 2 == 1);
        HintWindowClass = graphic ? ClassRef<TGraphicHintWindow>() : ClassRef<THintWindow>();
        window.ShowHintOf(*window.Form().ButtonChangeApplicationHintColor);
        window.MouseLeaves();
        ++hint;
    }
}
BENCHMARK(HintCycle)
    ->ArgNames({"standard0_graphic1_switch2", "trace"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Resident memory of this process, in KiB.
double ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Ten thousand hint cycles over every control, switching between the
// standard and the graphic window every few hints: resident memory after
// the first hundred and at the end.
void MemoryOverHintCycles(benchmark::State& State)
{
    for (auto _ : State) {
        Window window;
        std::vector<TWinControl*> controls;
        for (int index = 0; index < window.Form().ComponentCount(); ++index)
            if (auto* control = dynamic_cast<TWinControl*>(&window.Form().Components(index)))
                controls.push_back(control);
        double afterHundred = 0;
        for (int cycle = 0; cycle < 10000; ++cycle) {
            HintWindowClass = (cycle / 3) % 2 ? ClassRef<TGraphicHintWindow>() : ClassRef<THintWindow>();
            window.ShowHintOf(*controls[std::size_t(cycle) % controls.size()]);
            window.MouseLeaves();
            if (cycle == 99)
                afterHundred = ResidentKiB();
        }
        const double atEnd = ResidentKiB();
        State.counters["rss_after_100_KiB"] = afterHundred;
        State.counters["rss_after_10000_KiB"] = atEnd;
        State.counters["growth_percent"] = (atEnd - afterHundred) * 100.0 / afterHundred;
    }
}
BENCHMARK(MemoryOverHintCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

// Writes another value into a file's last byte, in place, so that the next
// paint finds other bytes and decodes the picture again.
class Rewriter {
public:
    explicit Rewriter(std::string Path) : path_(std::move(Path)) {}
    void Rewrite()
    {
        const int file = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        ++value_;
        [[maybe_unused]] const ssize_t written = pwrite(file, &value_, 1, lseek(file, 0, SEEK_END) - 1);
        close(file);
    }

private:
    std::string path_;
    char value_ = 0;
};

// A paint of a picture whose file has not changed since the last paint
// (changed 0), which reads the file and reuses the picture, and of one whose
// file was rewritten before each paint (changed 1), which reads and decodes
// it again.
void GraphicHintPaint(benchmark::State& State)
{
    const int side = int(State.range(0));
    const bool changed = State.range(1) != 0;
    const HintPicture picture(SolidBitmap(side, side, 255, 200, 0));
    Rewriter file(picture.Path());
    TGraphicHintWindow hint(nullptr);
    hint.ActivateHint(Bounds(10, 10, 200, 16), "Un suggerimento grafico");
    const long faultsBefore = MinorFaults();
    for (auto _ : State) {
        if (changed)
            file.Rewrite();
        benchmark::DoNotOptimize(WidgetOf(hint).grab());
    }
    State.counters["faults_per_paint"] = double(MinorFaults() - faultsBefore) / double(State.iterations());
    hint.ReleaseHandle();
}
BENCHMARK(GraphicHintPaint)
    ->ArgNames({"side", "changed"})
    ->ArgsProduct({{16, 256, 2048}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The largest picture the loader accepts: MaxBitmapPixels at 32 bits per
// pixel, a file of 128 MiB, rewritten before each paint so that each paint
// reads and decodes it.
void GraphicHintPaintLargest(benchmark::State& State)
{
    constexpr int Width = 4096;
    constexpr int Height = int(MaxBitmapPixels / Width);
    const HintPicture picture(MakeBitmap(Width, Height, 32, 0, {}, std::string(std::size_t(Width) * Height * 4, '\x80')));
    Rewriter file(picture.Path());
    TGraphicHintWindow hint(nullptr);
    hint.ActivateHint(Bounds(10, 10, 200, 16), "Un suggerimento grafico");
    for (auto _ : State) {
        file.Rewrite();
        benchmark::DoNotOptimize(WidgetOf(hint).grab());
    }
    hint.ReleaseHandle();
}
BENCHMARK(GraphicHintPaintLargest)->Iterations(5)->Unit(benchmark::kMillisecond);

// The 60-byte run-length file of the largest picture (one palette entry and
// the end code): each hint of it after the first reuses the picture.
void GraphicHintPaintCheapLargest(benchmark::State& State)
{
    const HintPicture picture(MakeBitmap(4096, 8192, 8, 1, {0xFFFFFF}, std::string("\x00\x01", 2)));
    TGraphicHintWindow hint(nullptr);
    hint.ActivateHint(Bounds(10, 10, 200, 16), "Un suggerimento grafico");
    for (auto _ : State)
        benchmark::DoNotOptimize(WidgetOf(hint).grab());
    hint.ReleaseHandle();
}
BENCHMARK(GraphicHintPaintCheapLargest)->Iterations(20)->Unit(benchmark::kMillisecond);

void LoadBitmap(benchmark::State& State)
{
    const int side = int(State.range(0));
    const std::string file = SolidBitmap(side, side, 10, 20, 30);
    const long faultsBefore = MinorFaults();
    for (auto _ : State) {
        TBitmap bitmap;
        bitmap.LoadFromBytes(file);
        benchmark::DoNotOptimize(bitmap.Width());
    }
    State.counters["faults_per_load"] = double(MinorFaults() - faultsBefore) / double(State.iterations());
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(file.size()));
}
BENCHMARK(LoadBitmap)->ArgName("side")->Arg(16)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);

// A header that claims 100000 x 100000 pixels in a file of a few bytes.
void RefuseHugeBitmapHeader(benchmark::State& State)
{
    std::string file = SolidBitmap(2, 2, 0, 0, 0);
    Put32(file, 18, 100000);
    Put32(file, 22, 100000);
    for (auto _ : State) {
        TBitmap bitmap;
        try {
            bitmap.LoadFromBytes(file);
        } catch (const EInvalidGraphic&) {
        }
    }
}
BENCHMARK(RefuseHugeBitmapHeader);

void FormatDuration(benchmark::State& State)
{
    std::int32_t milliseconds = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(MillisecondsToSecondsText(milliseconds += 997, TFormatSettings{}));
}
BENCHMARK(FormatDuration);

void ParseDuration(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(SecondsTextToMilliseconds(" 1234.5678 ", TFormatSettings{}));
}
BENCHMARK(ParseDuration);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The benchmark's options are taken out before the application reads the rest.
    benchmark::Initialize(&argc, argv);
    TApplication application(argc, argv);
    qInstallMessageHandler(QuietAboutRaising);
    Application->Initialize();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
