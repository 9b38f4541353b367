// The sound layer's lines through Qt's logging, the only part of sound/ that
// knows Qt (its core, never its widgets).
#include "failure_log.h"

#include <QLoggingCategory>
#include <QString>

#include <cstring>

namespace {

// Info is the least severe kind a category made with this threshold writes
// unasked; the lines are debug lines, so none is written unless the rules
// turn them on.
Q_LOGGING_CATEGORY(soundFailures, "kormel.sound", QtInfoMsg)

}  // namespace

void LogFailure(const std::string& ask, const std::string& cause)
{
    qCDebug(soundFailures).noquote() << QString::fromStdString(ask + ": " + cause);
}

MMRESULT Told(const std::string& ask, const Failure& failure)
{
    if (failure && !failure.cause.empty())
        LogFailure(ask, failure.cause);
    return failure.code;
}

std::string ErrnoText(int error)
{
    // The GNU strerror_r, which may return a text of its own rather than fill
    // the buffer; unlike strerror, safe on any thread.
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}
