// The program's only network client: GET requests over HTTPS to one fixed server,
// into memory or streamed to a sink, with a byte limit on every body.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/cause.h"
#include "base/constants.h"
#include "net/base_address.h"

namespace vup {

enum class HttpResult : int {
  success = 0,        // status 200 and the whole body delivered
  network_error = 1,  // no request could be made or it broke off; last_error says why
  bad_status = 2,     // an answer other than 200 (redirects included); see status
  too_large = 3,      // the announced or received body is longer than the limit
  sink_stopped = 4,   // the sink, or the stop flag, asked to stop
  not_verified = 5,   // the secure connection failed; last_error is the player's sentence
  timed_out = 6,      // no connection in time, no answer in time, or a body below the speed
                      // floor; last_error is the sentence that says which
};

// How long the client waits for a server, and the slowest body it accepts. The
// programs use the defaults; tests shorten them.
struct HttpPatience {
  std::uint32_t receive_timeout_ms = vup::receive_timeout_ms;  // also the send time-out
  std::uint64_t floor_bytes = speed_floor_bytes;               // 0: no floor
  std::uint32_t floor_window_ms = speed_floor_window_ms;
};

// Receives the body chunk by chunk; returns false to stop the transfer.
using DataSink = std::function<bool(const std::uint8_t* bytes, std::uint32_t count)>;

// Requests go through the proxy the player's system names: on Windows the proxy
// set in Windows (or found by its automatic configuration), natively the one the
// environment names (https_proxy, all_proxy, no_proxy), as the curl command does.
class Http {
 public:
  // Parses the address and opens the connection. Never fails loudly: when something
  // fails the object is not open and last_error says why. A request ends within
  // about a second of `stop` being set, whatever the network does, as sink_stopped.
  Http(std::string_view base_address, bool allow_plain_http, const std::atomic<bool>* stop = nullptr,
       HttpPatience patience = {});
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  [[nodiscard]] bool is_open() const;
  // The description of the most recent failure; a success does not clear it.
  [[nodiscard]] std::string last_error() const;
  // Why the most recent failed request failed, where that is known (a refused or
  // timed-out connection, an unknown host, a certificate, a 404 answer), else
  // Cause::none. Like last_error, a success does not clear it.
  [[nodiscard]] Cause last_cause() const;

  // One GET of base path + `path`, streaming the body to `sink`. `status` is the
  // HTTP status, 0 when no answer came. No byte past `limit` reaches the sink.
  [[nodiscard]] HttpResult get_to_sink(std::string_view path, std::uint64_t limit, const DataSink& sink,
                                       int& status);
  // The same into `body`, which is empty unless the result is success.
  [[nodiscard]] HttpResult get_to_memory(std::string_view path, std::uint32_t limit, std::string& body,
                                         int& status);

 private:
  struct State;      // what the client keeps between requests (http_state.h)
  struct Transport;  // the platform's own handles

  // The platform halves: the connection opened for `s` (s.transport, or else
  // s.last_error says why it cannot be opened), and one request over it.
  static void open_transport(State& s);
  static HttpResult transfer(State& s, std::string_view path, std::uint64_t limit, const DataSink& sink,
                             int& status);

  std::unique_ptr<State> state_;
};

// The wording of a result inside the engine's messages. A time-out, like an
// unverified host, is last_error alone: the transport's sentence says what timed out.
[[nodiscard]] std::string describe_http_result(HttpResult result, int status, const Http& http);

}  // namespace vup
