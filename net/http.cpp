// The portable half of the client: the in-memory request and the wording of
// results (the address rules are in base_address.cpp). The transports live in http_win.cpp and http_posix.cpp.
#include "net/http.h"

#include <string>

namespace vup {
HttpResult Http::get_to_memory(std::string_view path, std::uint32_t limit, std::string& body, int& status) {
  body.clear();
  const DataSink append = [&body](const std::uint8_t* bytes, std::uint32_t count) {
    body.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  };
  const HttpResult result = get_to_sink(path, limit, append, status);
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
  return "unknown";
}

}  // namespace vup
