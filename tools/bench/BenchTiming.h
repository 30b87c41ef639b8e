#pragma once
// Timing helpers shared by the benchmark subcommands.
#include <QElapsedTimer>
#include <QString>
#include <QVector>

#include <algorithm>

namespace bench {

// Samples in milliseconds and their quantiles.
struct Timing {
    QVector<double> ms;
    double at(double q) const
    {
        QVector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s[std::min<qsizetype>(s.size() - 1, qsizetype(s.size() * q))];
    }
    double median() const { return at(0.5); }
    double p95() const { return at(0.95); }
};

// Milliseconds one call of f takes.
template <typename F>
double Time(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Pads a text to a display width (a CJK character is two columns wide).
inline QString Pad(const QString &s, int width)
{
    int w = 0;
    for (QChar ch : s) w += ch.unicode() >= 0x2E80 ? 2 : 1;
    return s + QString(std::max(0, width - w), QLatin1Char(' '));
}

} // namespace bench
