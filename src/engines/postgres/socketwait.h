#pragma once

#include <QDeadlineTimer>

namespace tivelmar::socketwait {

/// Waits until the socket can be read (or written), at most until the deadline; false when the
/// deadline passed first. A short wait blocks; a longer one on the application's thread runs the
/// event loop meanwhile without user input (timers fire, windows repaint, typing and clicks wait
/// for their turn), so a server that is slow to answer never freezes the windows.
bool wait(int socket, bool forWriting, QDeadlineTimer deadline);
/// Lets time pass as wait does (the event loop going on, without user input, on the application's thread).
void pause(int milliseconds);

} // namespace tivelmar::socketwait
