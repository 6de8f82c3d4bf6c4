// What the client keeps between requests, shared by the portable half and the
// two transports.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "net/http.h"

namespace vup {

struct Http::State {
  std::optional<BaseAddress> address;
  std::string last_error;
  Cause cause = Cause::none;
  const std::atomic<bool>* stop = nullptr;
  HttpPatience patience;
  std::unique_ptr<Transport> transport;  // null when the connection could not be opened

  // Defined by each transport, where Transport is complete.
  State();
  ~State();
};

}  // namespace vup
