// Cost of what the window does on every mouse move while the obstacle is
// dragged: composing and painting the boxes the obstacle left and entered,
// and a whole move event from the window to the readouts and the balance.
#include "desktop.h"
#include "drawing_area.h"
#include "form1.h"

#include <QApplication>
#include <QWindow>

#include <benchmark/benchmark.h>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE

namespace {

Form1* g_form = nullptr;

DrawingArea* Picture1()
{
    return g_form->findChild<DrawingArea*>(QStringLiteral("Picture1"));
}

// The obstacle moved by a few pixels, then painted.
void BM_ObstacleMoveAndPaint(benchmark::State& state)
{
    DrawingArea* picture = Picture1();
    float x = 1000;
    for (auto _ : state) {
        x = x > 3000 ? 1000 : x + 45;
        picture->SetBallPosition(x, 300);
        picture->repaint();
    }
}
BENCHMARK(BM_ObstacleMoveAndPaint);

// The cached scene drawn again, as after a change of screen or colours.
void BM_SceneRebuild(benchmark::State& state)
{
    DrawingArea* picture = Picture1();
    for (auto _ : state) {
        picture->setPalette(QPalette(picture->palette()));
        QEvent change(QEvent::PaletteChange);
        QApplication::sendEvent(picture, &change);
        picture->repaint();
    }
}
BENCHMARK(BM_SceneRebuild);

// A move with the left button held, from the window to the balance.
void BM_DragMoveEvent(benchmark::State& state)
{
    QWindow* window = g_form->windowHandle();
    const QPointF origin = Picture1()->mapTo(g_form, Picture1()->contentsRect().topLeft());
    int timestamp = 0;
    // Pressed over the car: refused, and the button is held from then on.
    const QPointF overTheCar = origin + QPointF(151, 200);
    qt_handleMouseEvent(window, overTheCar, window->mapToGlobal(overTheCar), Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, ++timestamp);
    double x = 70;
    for (auto _ : state) {
        x = x > 200 ? 70 : x + 3;
        const QPointF at = origin + QPointF(x, 52);
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, QEvent::MouseMove,
                            Qt::NoModifier, ++timestamp);
    }
    qt_handleMouseEvent(window, overTheCar, window->mapToGlobal(overTheCar), Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, ++timestamp);
    if (Picture1()->BallTop() != 480)
        state.SkipWithError("the moves did not reach the drawing area");
}
BENCHMARK(BM_DragMoveEvent);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Desktop::PrepareApplication();
    QApplication application(argc, argv);
    Form1 form;
    form.Start();
    while (!form.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    g_form = &form;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
