// The hour-glass guard: holding a WaitCursor shows the hour-glass (BeginWaitCursor) and
// releasing it, also when an error leaves the holder, ends that request (EndWaitCursor).
// Guards nest through the process-wide counter of Publics.
#pragma once

#include <QString>

class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // A note of what is being waited for; kept, shown nowhere.
    void setWaitMessage(const QString& text) { m_waitMessage = text; }

private:
    QString m_waitMessage;
};
