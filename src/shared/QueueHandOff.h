// A queued signal hands its arguments from the thread that emits it to the thread whose slot
// runs it, through Qt's event queue under Qt's own lock: a carry's step reports its progress
// from a worker thread to the window's thread so. ThreadSanitizer cannot see that lock, as Qt
// is not built with it, so in its build (MIROVANE_TSAN) the two ends are marked for it: the
// emitting thread as it posts, the window's thread before each slot of a form runs. Other
// builds do nothing here.
#pragma once

#include <QObject>

#ifdef MIROVANE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace QueueHandOff {

#ifdef MIROVANE_TSAN
inline char g_queue; // stands for Qt's event queue
#endif

// Marks every emission of the sender's signal as a hand-off. Made before any slot is
// connected, so that it runs on the emitting thread before a queued slot's event is posted.
template <class Sender, class Signal>
void MarkPosting(Sender* sender, Signal signal)
{
#ifdef MIROVANE_TSAN
    QObject::connect(sender, signal, [] { __tsan_release(&g_queue); });
#else
    Q_UNUSED(sender);
    Q_UNUSED(signal);
#endif
}

// Takes what was handed off before a slot reads it.
inline void Delivered()
{
#ifdef MIROVANE_TSAN
    __tsan_acquire(&g_queue);
#endif
}

} // namespace QueueHandOff
