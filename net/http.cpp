// The portable half of the client: the address taken and the state kept between
// requests, the in-memory request and the wording of results (the address rules
// are in base_address.cpp). The transports live in http_win.cpp and http_posix.cpp.
#include "net/http.h"

#include <string>

#include "net/http_state.h"

namespace vup {

// Stores the stop flag and patience in the state before the address is checked, so they are set
// even when the address is refused; only an accepted address goes on to open the transport.
Http::Http(std::string_view base_address, bool allow_plain_http, const std::atomic<bool>* stop,
           HttpPatience patience)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.stop = stop;
  s.patience = patience;
  s.address = parse_base_address(base_address, allow_plain_http);
  // A refused address leaves transport null, so is_open is false and every request answers
  // network_error with this sentence.
  if (!s.address) {
    s.last_error = "the update address is not acceptable";
    return;
  }
  open_transport(s);
}

Http::~Http() = default;

bool Http::is_open() const { return state_->transport != nullptr; }

std::string Http::last_error() const { return state_->last_error; }

Cause Http::last_cause() const { return state_->cause; }

HttpResult Http::get_to_sink(std::string_view path, std::uint64_t limit, const DataSink& sink, int& status) {
  // Status is zeroed before the open check, so a closed client reports no answer; last_error keeps
  // whatever the constructor set.
  status = 0;
  if (!is_open()) return HttpResult::network_error;
  return transfer(*state_, path, limit, sink, status);
}

HttpResult Http::get_to_memory(std::string_view path, std::uint32_t limit, std::string& body, int& status) {
  body.clear();
  const DataSink append = [&body](const std::uint8_t* bytes, std::uint32_t count) {
    body.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  };
  const HttpResult result = get_to_sink(path, limit, append, status);
  // A failed transfer may already have appended part of the body; clearing and releasing it keeps
  // body empty unless the result is success.
  if (result != HttpResult::success) {
    body.clear();
    body.shrink_to_fit();
  }
  return result;
}

std::string describe_http_result(HttpResult result, int status, const Http& http) {
  switch (result) {
    case HttpResult::success: return "ok";
    case HttpResult::network_error: return "network problem: " + http.last_error();
    case HttpResult::bad_status: return "the server answered " + std::to_string(status);
    case HttpResult::too_large: return "the server sent more than expected";
    case HttpResult::sink_stopped: return "the download was stopped";
    case HttpResult::not_verified: return http.last_error();
    case HttpResult::timed_out: return http.last_error();
  }
  // Reached only by a value outside the named results, such as a cast integer.
  return "unknown";
}

}  // namespace vup
