#pragma once

#include <functional>

// Root of the objects that raise events; the sender of an event is one of these.
class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
