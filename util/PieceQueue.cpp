/*
 * Moves pieces in at the back and copies bytes out from the front, with Bytes kept as the unread
 * total.
 */
#include "util/PieceQueue.h"

#include <algorithm>
#include <cstring>
#include <utility>

void TPieceQueue::Push(std::vector<char> piece) {
  if (piece.empty()) return;
  Bytes += piece.size();
  Pieces.push_back(std::move(piece));
}

size_t TPieceQueue::Pop(void* buffer, size_t count) {
  size_t done = 0;
  while (done < count && !Pieces.empty()) {
    const std::vector<char>& piece = Pieces.front();
    const size_t n = std::min(count - done, piece.size() - Offset);
    std::memcpy(static_cast<char*>(buffer) + done, piece.data() + Offset, n);
    done += n;
    Offset += n;
    // With pieces of 3 and 5 bytes queued, Pop(4) drops the first and leaves Offset at 1.
    if (Offset == piece.size()) {
      Pieces.pop_front();
      Offset = 0;
    }
  }
  Bytes -= done;
  return done;
}

void TPieceQueue::Clear() {
  Pieces.clear();
  Offset = 0;
  Bytes = 0;
}
