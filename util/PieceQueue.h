#pragma once

#include <cstddef>
#include <deque>
#include <vector>

// Bytes that come in as pieces and go out, in order, in reads of any size.
class TPieceQueue {
 public:
  void Push(std::vector<char> piece);
  // Up to count bytes into buffer: fewer when fewer are queued. How many.
  size_t Pop(void* buffer, size_t count);
  void Clear();
  // The bytes queued.
  size_t Size() const { return Bytes; }

 private:
  std::deque<std::vector<char>> Pieces;
  size_t Offset = 0;  // into the first piece
  size_t Bytes = 0;
};
