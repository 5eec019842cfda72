// Repaints the windows of this thread that are waiting for it, and nothing else: no input is
// taken from the queue, so no handler can start in the middle of another.
#pragma once

namespace quorvel {

void RepaintPendingWindows();

}  // namespace quorvel
