/*
 * Runs one QTimer from an interval and an enabled flag; each setter stores its value and Restart
 * applies the pair.
 */
#include "interval_timer.h"

IntervalTimer::IntervalTimer(QObject* parent) : QObject(parent)
{
    // The warning's cadence is heard: a coarse timer could be 5 % late.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &IntervalTimer::Tick);
}

void IntervalTimer::SetInterval(int32_t milliseconds)
{
    interval_ = milliseconds;
    Restart();
}

void IntervalTimer::SetEnabled(bool enabled)
{
    // Without this, a repeated enable would restart the count and delay the next tick.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void IntervalTimer::Restart()
{
    // A QTimer started with 0 would fire on every pass of the event loop.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

void IntervalTimer::Tick()
{
    if (inTick_ || !handler_)
        return;
    inTick_ = true;
    handler_();
    inTick_ = false;
}
