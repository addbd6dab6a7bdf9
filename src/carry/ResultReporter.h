// Where the carry-forward steps report: a progress text with its percent, and lines of the
// result list. The wizard connects to the signals while it runs a carry-forward, as it does to
// the check engine's; with nothing connected the reports go nowhere. Delivered synchronously.
#pragma once

#include <QObject>
#include <QString>

namespace BaseTransact {

class ResultReporter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void RefreshpbarTag(const QString& text, int value);
    void AppendResultInfoMation(const QString& text);
};

// The module's one reporter.
ResultReporter& Reporter();

} // namespace BaseTransact
