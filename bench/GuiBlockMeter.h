// How long the window's thread goes without handling its events while it runs something long:
// a 1 ms precise timer on that thread notes the gap between its ticks, and the longest gap is
// the longest time the window could neither paint nor take a pending event. A page with a long
// read measures it by handing the read to Measure.
#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

struct CGuiBlockResult {
    double longest_ms = 0; // the longest time without an event handled
    double total_ms = 0;   // the whole operation
    int over50 = 0;        // gaps of 50 ms or more
    int ticks = 0;         // times the thread got to its events
};

class CGuiBlockMeter {
public:
    using Clock = std::chrono::steady_clock;

    CGuiBlockMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }

    // Runs `operation` on the window's thread (the caller's) and measures it. The gap from the
    // start to the first tick and from the last tick to the end count like any other.
    CGuiBlockResult Measure(const std::function<void()>& operation) {
        m_result = {};
        m_tStart = m_tLast = Clock::now();
        m_timer.start();
        operation();
        Tick();
        m_timer.stop();
        m_result.total_ms = Ms(Clock::now() - m_tStart);
        return m_result;
    }

private:
    static double Ms(Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    }
    void Tick() {
        auto now = Clock::now();
        double gap = Ms(now - m_tLast);
        m_tLast = now;
        m_result.longest_ms = std::max(m_result.longest_ms, gap);
        if (gap >= 50) ++m_result.over50;
        ++m_result.ticks;
    }

    QTimer m_timer;
    Clock::time_point m_tStart, m_tLast;
    CGuiBlockResult m_result;
};
