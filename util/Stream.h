#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"
#include "platform/system.h"
#include "util/Object.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position.
class TStream : public TObject {
 public:
  // Bytes placed in Buffer: Count, or fewer at the end of the data.
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // The position after the move.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t GetPosition() { return Seek(0, soCurrent); }
  // Found by seeking to the end and back.
  int64_t GetSize();
  // Write all of Count bytes or raise EWriteError.
  void WriteBuffer(const void* Buffer, int32_t Count);
};

// Bytes held in memory, read as a stream; every read gives all it is asked for, up to the end.
// The bytes must outlive the stream: a temporary cannot be given.
class TBytesStream : public TStream {
 public:
  explicit TBytesStream(const std::string& bytes) : Bytes(bytes) {}
  explicit TBytesStream(std::string&&) = delete;

  int32_t Read(void* Buffer, int32_t Count) override;
  // Raises EWriteError: the stream is read-only.
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

 private:
  const std::string& Bytes;
  int64_t Position = 0;
};

// A stream over a file, opened through System (the real one when none is given). Opening modes
// raise EFOpenError, creating ones EFCreateError.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& FileName, platform::FileMode Mode);
  TFileStream(platform::ISystem& System, const std::string& FileName, platform::FileMode Mode);

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

 private:
  std::unique_ptr<platform::ISystemFile> Handle;
};
