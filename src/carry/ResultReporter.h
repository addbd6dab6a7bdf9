// The wizard's result page as the carry-forward engine sees it: the steps report a progress
// text with its percent and lines of the result list as signals of the one reporter. The
// wizard connects to them while it runs a carry-forward, as it connects to the check
// engine's; with nothing connected the reports go nowhere. Delivered synchronously, except
// that a step run on a worker thread reaches the window's slots through Qt's queue.
#pragma once

#include <QObject>
#include <QString>

namespace BaseTransact {

class ResultReporter : public QObject
{
    Q_OBJECT
public:
    ResultReporter();

Q_SIGNALS:
    void RefreshpbarTag(const QString& text, int value);
    void AppendResultInfoMation(const QString& text);
};

// The one reporter of the process.
ResultReporter& Reporter();

} // namespace BaseTransact
