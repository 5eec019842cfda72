#include "query_luck.h"

namespace zvntsim {

uint64_t Xorshift64::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

uint64_t Xorshift64::below(uint64_t bound) {
  // The high bits are the generator's best; the slight bias of a modulo is of no account here.
  return bound == 0 ? 0 : (next() >> 11) % bound;
}

QueryFate QueryLuck::draw() {
  QueryFate fate;
  if (habits_.losePercent > 0) {
    fate.lost = generator_.below(100) < static_cast<uint64_t>(habits_.losePercent);
  }
  if (habits_.time) {
    const auto span = static_cast<uint64_t>(habits_.time->maxMs - habits_.time->minMs) + 1;
    fate.timeMs = habits_.time->minMs + static_cast<int64_t>(generator_.below(span));
  }
  return fate;
}

}  // namespace zvntsim
