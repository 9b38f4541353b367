// Figure 3: one move of a drag, from the mouse event through the window to
// the readouts, the balance and the repaint it causes, against a full
// repaint of the drawing area Picture1; offscreen at 96 dpi, with the
// warning timer stopped so that no tick falls into a measured move.
//
//   window_bench [google benchmark options]      time, as table rows
//   window_bench --instructions=N                under callgrind: N moves and
//                                                N repaints, each dumped
//   window_bench --instruction-rows=OUT --runs=N the rows from those dumps
//
// Prints table rows on standard output (bench_table.h), everything else on
// standard error.
#include "bench_table.h"
#include "median_reporter.h"
#include "window_driver.h"

#include "desktop.h"
#include "drawing_area.h"
#include "form1.h"
#include "interval_timer.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

constexpr int kRepetitions = 9;
constexpr int kWarmUp = 50;
// A drag move, handler and repaint, may take as long as one full repaint of
// the drawing area: either is a small part of a 16 ms frame.
constexpr double kTargetRatio = 1.0;

// The window, the obstacle held with the left button, and the next move,
// handed to the window as the platform hands it (the tests' driver).
class Drag {
public:
    explicit Drag(Form1& form) : driver_(form)
    {
        picture_ = driver_.Find<DrawingArea>("Picture1");
        // The drawing area's corner, once: finding it is no part of a move.
        origin_ = driver_.AtPicture(0, 0);
        // Pressed over the car: refused, and the button is held from then on.
        driver_.Press(origin_ + QPointF(151, 200));
    }

    ~Drag() { driver_.Release(origin_ + QPointF(151, 200)); }

    // Three pixels along the front detection area, in range, back and forth:
    // the marker leaves one box and enters another, and every readout but
    // the zone changes.
    void Move()
    {
        x_ += step_;
        if (x_ > 200 || x_ < 70)
            step_ = -step_;
        driver_.Move(origin_ + QPointF(x_, 52), Qt::LeftButton);
        // Whatever the move left for later is painted now.
        QCoreApplication::sendPostedEvents();
    }

    void FullRepaint() { picture_->repaint(); }

    // The marker went where the moves took it.
    bool Followed() const { return picture_->BallTop() == picture_->Scale().ToTwips(52) - 300; }

private:
    WindowDriver driver_;
    DrawingArea* picture_ = nullptr;
    QPointF origin_;
    double x_ = 70;
    double step_ = 3;
};

Drag* g_drag = nullptr;

void BM_DragMove(benchmark::State& state)
{
    for (auto _ : state)
        g_drag->Move();
    if (!g_drag->Followed())
        state.SkipWithError("the moves did not reach the drawing area");
}

void BM_FullRepaint(benchmark::State& state)
{
    for (auto _ : state)
        g_drag->FullRepaint();
}

std::string Micros(double ns)
{
    return bench::Fixed(ns / 1000, 1) + " us";
}

int TimeRows(int argc, char** argv)
{
    benchmark::RegisterBenchmark("DragMove", BM_DragMove);
    benchmark::RegisterBenchmark("FullRepaint", BM_FullRepaint);
    bench::MedianReporter reporter;
    const bool ran = reporter.RunAll(argc, argv, kRepetitions);
    if (!ran)
        return 1;
    const double move = reporter.MedianNs("DragMove");
    const double repaint = reporter.MedianNs("FullRepaint");
    bench::PrintRow({"3", "one drag move with its repaint, offscreen at 96 dpi: time (median)", Micros(move),
                     "full repaint of Picture1 " + Micros(repaint), bench::Ratio(move, repaint),
                     "<= " + bench::Fixed(kTargetRatio, 1) + "x",
                     bench::Holds(repaint > 0 && move <= kTargetRatio * repaint)});
    return 0;
}

// Under callgrind: the counts of N moves, then of N full repaints, each in
// a dump of its own.
int CountInstructions(int runs)
{
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < kWarmUp; ++i) {
        g_drag->Move();
        g_drag->FullRepaint();
    }
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < runs; ++i)
        g_drag->Move();
    CALLGRIND_DUMP_STATS_AT("drag move");
    for (int i = 0; i < runs; ++i)
        g_drag->FullRepaint();
    CALLGRIND_DUMP_STATS_AT("full repaint");
    CALLGRIND_STOP_INSTRUMENTATION;
    return g_drag->Followed() ? 0 : 1;
}

// The instructions (Ir) that a callgrind dump counted, from its "summary:"
// or "totals:" line.
std::optional<double> DumpedInstructions(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* key : {"summary:", "totals:"}) {
            if (line.rfind(key, 0) == 0)
                return std::stod(line.substr(std::strlen(key)));
        }
    }
    return std::nullopt;
}

int InstructionRows(const std::string& out, int runs)
{
    const std::optional<double> move = DumpedInstructions(out + ".1");
    const std::optional<double> repaint = DumpedInstructions(out + ".2");
    if (!move || !repaint || runs <= 0) {
        std::fprintf(stderr, "window_bench: no callgrind counts in %s.1 and %s.2\n", out.c_str(), out.c_str());
        return 1;
    }
    const double perMove = *move / runs;
    const double perRepaint = *repaint / runs;
    const auto thousands = [](double instructions) { return bench::Fixed(instructions / 1000, 1) + " k instr"; };
    // For information: the time is the figure.
    bench::PrintRow({"3", "one drag move with its repaint: instructions (callgrind, mean of " + std::to_string(runs) + ")",
                     thousands(perMove), "full repaint of Picture1 " + thousands(perRepaint),
                     bench::Ratio(perMove, perRepaint), "-", "-"});
    return 0;
}

std::optional<std::string> Option(int argc, char** argv, const char* name)
{
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            return std::string(argv[i] + prefix.size());
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const auto out = Option(argc, argv, "instruction-rows"))
        return InstructionRows(*out, std::stoi(Option(argc, argv, "runs").value_or("0")));

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Desktop::PrepareApplication();
    QApplication application(argc, argv);
    Form1 form;
    form.Start();
    while (!form.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form.findChild<IntervalTimer*>(QStringLiteral("Timer1"))->SetEnabled(false);
    QApplication::processEvents();
    const QScreen* screen = form.screen();
    std::fprintf(stderr, "window_bench: %s, %.0f dpi, %.2f device pixels per pixel\n",
                 qPrintable(QGuiApplication::platformName()), screen->logicalDotsPerInch(),
                 form.devicePixelRatioF());

    Drag drag(form);
    g_drag = &drag;
    if (const auto runs = Option(argc, argv, "instructions"))
        return CountInstructions(std::stoi(*runs));
    return TimeRows(argc, argv);
}
