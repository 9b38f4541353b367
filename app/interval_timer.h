#pragma once

// A timer with the Interval and Enabled of the window's Timer1.
//
// While enabled it ticks once per Interval. Setting a new Interval on a
// running timer starts the count again with the new value, so it applies
// from the following tick on; setting Enabled to true on a running timer
// changes nothing. A tick that falls due while the previous tick of the same
// timer is still running (waiting in a yield or a message box) is skipped.
//
// On the window's event thread, whose event loop runs its ticks.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class IntervalTimer : public QObject {
    Q_OBJECT
public:
    explicit IntervalTimer(QObject* parent = nullptr);

    // Milliseconds; 0 disables the timer without changing Enabled.
    int32_t Interval() const { return interval_; }
    void SetInterval(int32_t milliseconds);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Runs on every tick, on the event thread.
    void OnTick(std::function<void()> handler) { handler_ = std::move(handler); }

private:
    void Restart();
    void Tick();

    QTimer timer_;
    std::function<void()> handler_;
    int32_t interval_ = 0;
    bool enabled_ = false;
    bool inTick_ = false;
};
