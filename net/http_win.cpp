// The HTTPS transport on Windows: WinHTTP in synchronous mode. The blocking calls
// of a request run on a thread of their own while the caller waits in short
// slices, so that a stop or a body below the speed floor ends the request at once
// whatever the server does: the caller closes the request handle, which makes a
// pending synchronous call return, and on a stop does not wait for that thread.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "net/http.h"
#include "net/http_state.h"
#include "net/secure_failure.h"
#include "net/transfer_limits.h"

namespace vup {
namespace {

constexpr DWORD buffer_size = 65536;
constexpr DWORD tls12_and_13 = 0x2800;
constexpr DWORD tls12_only = 0x800;
constexpr DWORD wsa_timed_out = 10060;  // what Wine's WinHTTP reports for a read that timed out
constexpr auto wait_slice = std::chrono::milliseconds(50);

struct InternetDeleter {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetDeleter>;

std::string error_text(const char* what, DWORD code) {
  return std::string(what) + " (error " + std::to_string(code) + ")";
}

bool is_timeout(DWORD code) { return code == ERROR_WINHTTP_TIMEOUT || code == wsa_timed_out; }

// Each byte becomes one UTF-16 unit; hosts and paths are ASCII.
std::wstring widen(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

// Collects the secure-failure flags of the request in progress. The context is the
// address of that request's flags word; it runs on the request's thread during the
// synchronous send and receive.
void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
  if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || context == 0 || information == nullptr || length < 4) {
    return;
  }
  DWORD flags = 0;
  std::memcpy(&flags, information, sizeof flags);
  *reinterpret_cast<DWORD*>(context) |= flags;
}

// The root and the connection, shared by the client and its requests: a request
// whose thread the client stopped waiting for keeps them open until it ends.
struct Session {
  InternetHandle root;        // declared first: closed last
  InternetHandle connection;
};

// One request, shared by the caller and the thread that makes its blocking calls.
struct Exchange {
  Exchange(std::shared_ptr<Session> owner, HINTERNET handle, const BaseAddress& where, const HttpPatience& wait)
      : session(std::move(owner)), request(handle), address(where), patience(wait) {}
  ~Exchange() { close_request(); }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Closed once, by whichever side comes first; call with `mutex` held, or alone.
  void close_request() {
    if (request != nullptr) WinHttpCloseHandle(request);
    request = nullptr;
  }

  const std::shared_ptr<Session> session;
  HINTERNET request;
  const BaseAddress address;
  const HttpPatience patience;
  DWORD failure_flags = 0;  // written by on_status during the send and receive

  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;       // the thread is done with the request
  bool abandoned = false;      // the caller has gone: the sink is never called again
  std::uint64_t received = 0;  // body bytes so far, for the speed floor

  // The outcome, read by the caller once finished.
  HttpResult result = HttpResult::network_error;
  int status = 0;
  std::string last_error;
  Cause cause = Cause::none;
  std::exception_ptr failure;  // an exception from the sink (out of memory)

  HttpResult fail(HttpResult what, std::string text, Cause why = Cause::none) {
    last_error = std::move(text);
    cause = why;
    return what;
  }
};

// A send or receive that failed other than by a time-out: on a secure channel the
// certificate's cause, else the connection's. The window's detail keeps WinHTTP's
// code as it is; the cause says what it means.
HttpResult request_failed(Exchange& ex, DWORD code) {
  if (ex.address.secure && net::is_secure_channel_error(code)) {
    return ex.fail(HttpResult::not_verified, net::secure_failure_text(code, ex.failure_flags),
                   net::secure_failure_cause(code, ex.failure_flags));
  }
  const std::optional<net::ConnectFailure> kind = net::winhttp_connect_failure(code);
  return ex.fail(HttpResult::network_error, error_text("request failed", code),
                 kind ? net::connect_failure_cause(*kind) : Cause::none);
}

// The request from sending it to the end of its body. `r` is the request handle as
// it was when the thread started: once the caller has closed it, every call on it
// fails at once.
HttpResult exchange_request(Exchange& ex, HINTERNET r, std::uint64_t limit, const DataSink& sink) {
  // A time-out is never a secure-channel error, so it can be told first.
  if (!WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
    const DWORD code = GetLastError();
    if (is_timeout(code)) {
      return ex.fail(HttpResult::timed_out,
                     net::connect_failure_text(net::ConnectFailure::timed_out, ex.address, static_cast<long>(code)),
                     Cause::timed_out);
    }
    return request_failed(ex, code);
  }
  if (!WinHttpReceiveResponse(r, nullptr)) {
    const DWORD code = GetLastError();
    if (is_timeout(code)) return ex.fail(HttpResult::timed_out, net::stalled_text(ex.patience), Cause::timed_out);
    return request_failed(ex, code);
  }

  DWORD number = 0;
  DWORD number_size = sizeof number;
  if (!WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &number, &number_size, WINHTTP_NO_HEADER_INDEX)) {
    return ex.fail(HttpResult::network_error, error_text("no status line", GetLastError()));
  }
  ex.status = static_cast<int>(number);
  if (number != 200) {
    ex.cause = number == 404 ? Cause::missing_on_server : Cause::none;
    return HttpResult::bad_status;
  }

  // Every chunk passes the caller's check: once it has gone, nothing reaches its sink.
  const DataSink guarded = [&ex, &sink](const std::uint8_t* bytes, std::uint32_t count) {
    std::lock_guard<std::mutex> lock(ex.mutex);
    if (ex.abandoned) return false;
    ex.received += count;
    return sink(bytes, count);
  };
  net::BodyDelivery delivery(limit, guarded);
  std::optional<std::uint64_t> announced;
  wchar_t length_text[32] = {};
  DWORD length_size = sizeof length_text;
  if (WinHttpQueryHeaders(r, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length_text, &length_size,
                          WINHTTP_NO_HEADER_INDEX)) {
    std::string narrow;
    for (const wchar_t* p = length_text; p < length_text + 32 && *p != 0; ++p) {
      narrow.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    }
    announced = net::parse_content_length(narrow);
    if (announced && delivery.announced_too_large(*announced)) return HttpResult::too_large;
  }

  // Asking what has arrived before reading returns as soon as some bytes are there,
  // so a slow body is counted as it comes.
  const auto buffer = std::make_unique<std::uint8_t[]>(buffer_size);
  for (;;) {
    DWORD available = 0;
    DWORD read = 0;
    if (!WinHttpQueryDataAvailable(r, &available) ||
        (available != 0 && !WinHttpReadData(r, buffer.get(), available < buffer_size ? available : buffer_size,
                                            &read))) {
      const DWORD code = GetLastError();
      if (is_timeout(code)) return ex.fail(HttpResult::timed_out, net::stalled_text(ex.patience), Cause::timed_out);
      return ex.fail(HttpResult::network_error, error_text("read failed", code));
    }
    if (read == 0) break;
    switch (delivery.deliver(buffer.get(), read)) {
      case net::BodyDelivery::Step::go_on: break;
      case net::BodyDelivery::Step::too_large: return HttpResult::too_large;
      case net::BodyDelivery::Step::sink_stopped: return HttpResult::sink_stopped;
    }
  }
  if (delivery.ended_short(announced)) {
    return ex.fail(HttpResult::network_error, net::broke_off_text(delivery.total(), *announced));
  }
  return HttpResult::success;
}

void run_exchange(const std::shared_ptr<Exchange>& ex, HINTERNET r, std::uint64_t limit, const DataSink& sink) {
  HttpResult result = HttpResult::network_error;
  std::exception_ptr failure;
  try {
    result = exchange_request(*ex, r, limit, sink);
  } catch (...) {
    failure = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(ex->mutex);
  ex->result = result;
  ex->failure = failure;
  ex->finished = true;
  ex->changed.notify_all();
}

}  // namespace

struct Http::Transport {
  std::shared_ptr<Session> session;
};

Http::State::State() = default;
Http::State::~State() = default;

void Http::open_transport(State& s) {
  auto session = std::make_shared<Session>();
  // The automatic type follows the proxy the player set in Windows (or a company's
  // automatic configuration) and connects directly when there is none; the default
  // type would read only the machine-wide WinHTTP setting, which players rarely set.
  session->root.reset(WinHttpOpen(L"VelmoraUpdater/1", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session->root) {
    s.last_error = error_text("WinHttpOpen failed", GetLastError());
    return;
  }
  // A failure here leaves WinHTTP's defaults, which are as long or longer.
  const int wait = static_cast<int>(s.patience.receive_timeout_ms);
  (void)WinHttpSetTimeouts(session->root.get(), 10000, 10000, wait, wait);
  if (s.address->secure) {
    DWORD protocols = tls12_and_13;
    if (!WinHttpSetOption(session->root.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
      protocols = tls12_only;
      if (!WinHttpSetOption(session->root.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        s.last_error = error_text("cannot require TLS 1.2", GetLastError());
        return;
      }
    }
  }
  session->connection.reset(WinHttpConnect(session->root.get(), widen(s.address->host).c_str(), s.address->port, 0));
  if (!session->connection) {
    s.last_error = error_text("WinHttpConnect failed", GetLastError());
    return;
  }
  auto t = std::make_unique<Transport>();
  t->session = std::move(session);
  s.transport = std::move(t);
}

HttpResult Http::transfer(State& s, std::string_view path, std::uint64_t limit, const DataSink& sink, int& status) {
  const std::shared_ptr<Session>& session = s.transport->session;
  const auto fail = [&s](std::string text) {
    s.last_error = std::move(text);
    s.cause = Cause::none;
    return HttpResult::network_error;
  };

  std::string target = s.address->base_path;
  target += path;
  InternetHandle request(WinHttpOpenRequest(session->connection.get(), L"GET", widen(target).c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            s.address->secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return fail(error_text("WinHttpOpenRequest failed", GetLastError()));
  HINTERNET r = request.get();
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!WinHttpSetOption(r, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never)) {
    // Following a redirect would break the promise of one fixed server.
    return fail(error_text("cannot turn off redirects", GetLastError()));
  }

  auto ex = std::make_shared<Exchange>(session, request.release(), *s.address, s.patience);
  if (s.address->secure) {
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&ex->failure_flags);
    (void)WinHttpSetOption(r, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    (void)WinHttpSetStatusCallback(r, on_status, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
  }
  std::thread transfer;
  try {
    transfer = std::thread(run_exchange, ex, r, limit, std::cref(sink));
  } catch (const std::system_error& e) {
    return fail("cannot start the request (error " + std::to_string(e.code().value()) + ")");
  }

  net::SpeedFloor floor(s.patience, net::SpeedFloor::Clock::now());
  std::unique_lock<std::mutex> lock(ex->mutex);
  // Waits for the transfer thread, passes on what it threw, and takes its status.
  const auto join_transfer = [&] {
    lock.unlock();
    transfer.join();
    if (ex->failure) std::rethrow_exception(ex->failure);
    status = ex->status;
  };
  while (!ex->changed.wait_for(lock, wait_slice, [&ex] { return ex->finished; })) {
    const bool stopped = s.stop != nullptr && s.stop->load();
    if (!stopped && !floor.too_slow(net::SpeedFloor::Clock::now(), ex->received)) continue;
    // End the request: the sink is not called again, and the pending call returns.
    ex->abandoned = true;
    ex->close_request();
    if (stopped) {
      // Where the platform keeps the call blocked anyway (Wine does, until its
      // receive time-out), the thread ends on its own; what it holds is shared.
      lock.unlock();
      transfer.detach();
      s.cause = Cause::none;
      return HttpResult::sink_stopped;
    }
    join_transfer();
    s.last_error = net::too_slow_text(s.patience);
    s.cause = Cause::timed_out;
    return HttpResult::timed_out;
  }
  join_transfer();
  if (ex->result != HttpResult::success) {
    if (!ex->last_error.empty()) s.last_error = ex->last_error;  // the results that carry a sentence
    s.cause = ex->cause;
  }
  return ex->result;
}

}  // namespace vup
