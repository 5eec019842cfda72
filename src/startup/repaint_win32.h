// Repaints the windows of this thread that are waiting for it, and nothing else: no message is
// taken from the queue and no other thread's message is answered, so no handler can start in
// the middle of another.
#pragma once

namespace quorvel {

void RepaintPendingWindows();

}  // namespace quorvel
