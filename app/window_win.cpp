// Windows: the window host (class, size and DPI, pointer, paint cycle, the
// worker's messages).
#include "app/window_win.h"

#include <windowsx.h>

#include "log/log.h"
#include "ui/dpi.h"

namespace vup {
namespace {

// A popup draws no caption or frame of its own; dragging comes from WM_NCHITTEST answering
// HTCAPTION over empty art.
constexpr DWORD window_style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;

// The window's pixel rectangle for `dpi`, centred in the primary monitor's work area.
RECT centred_rect(UINT dpi) {
  // The design size in DIPs scaled to pixels: at 144 dpi (150%), for example, 100 DIPs become
  // about 150 pixels.
  const int width = dips_to_pixels(design_width, dpi);
  const int height = dips_to_pixels(design_height, dpi);
  // Starts as the window's own size, so if the work-area query fails the arithmetic below places
  // the window at 0,0.
  RECT work{0, 0, width, height};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // A window wider than the work area gets a negative offset and overhangs both sides equally: a
  // work area 1000 wide and a window 1200 wide give x = -100.
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  return RECT{x, y, x + width, y + height};
}

}  // namespace

// The renderer comes first; when it fails, no class is registered and no window is made.
bool MainWindow::set_up(HINSTANCE instance, std::string& failed_step) {
  if (!renderer_.set_up(instance, failed_step)) return false;

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &MainWindow::procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.hIconSm = window_class.hIcon;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = window_class_name;
  if (!RegisterClassExW(&window_class)) {
    failed_step = "the window class";
    return false;
  }

  // The first placement uses the system DPI, because the window's own DPI is known only once the
  // window exists.
  const UINT system_dpi = GetDpiForSystem();
  const RECT placed = centred_rect(system_dpi);
  // Passing this as the creation parameter lets procedure bind the window to this object at
  // WM_NCCREATE. The app must already be attached, or WM_CREATE goes to default handling and the
  // renderer's DPI is never set there.
  window_ = CreateWindowExW(WS_EX_APPWINDOW, window_class_name, L"VelmoraUpdater", window_style, placed.left,
                            placed.top, placed.right - placed.left, placed.bottom - placed.top, nullptr, nullptr,
                            instance, this);
  if (!window_) {
    failed_step = "the window";
    return false;
  }
  // On a monitor whose scaling differs from the system's, size and centre again.
  const UINT window_dpi = GetDpiForWindow(window_);
  // When the two match, WM_CREATE has already given the renderer the right DPI.
  if (window_dpi != system_dpi) {
    const RECT again = centred_rect(window_dpi);
    SetWindowPos(window_, nullptr, again.left, again.top, again.right - again.left, again.bottom - again.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    renderer_.set_dpi(window_dpi);
  }
  return true;
}

void MainWindow::show() {
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

// Invalidates without erasing. Before a window exists it does nothing.
void MainWindow::repaint() {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void MainWindow::minimise() { ShowWindow(window_, SW_MINIMIZE); }

// DestroyWindow sends WM_DESTROY at once, so App::on_destroy runs before this returns.
void MainWindow::destroy_window() {
  if (window_) DestroyWindow(window_);
}

void MainWindow::hide_window() { ShowWindow(window_, SW_HIDE); }

void MainWindow::remove_worker_messages() {
  // Only the messages: their records stay with the view, which frees them.
  MSG pending;
  // Removes every queued message_worker for this window; the empty body is the whole loop.
  while (PeekMessageW(&pending, window_, message_worker, message_worker, PM_REMOVE)) {
  }
}

void MainWindow::end_message_loop() { PostQuitMessage(0); }

// The parameter travels in lparam; false when the message could not be posted.
bool MainWindow::post(unsigned message, std::uintptr_t parameter) {
  return PostMessageW(window_, message, 0, static_cast<LPARAM>(parameter)) != FALSE;
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that come before WM_NCCREATE find no pointer yet and get default handling below.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || !self->app_) return DefWindowProcW(window, message, wparam, lparam);
  // Exceptions must not leave a Win32 callback; one that escapes a handler is logged and the
  // message falls back to default handling.
  try {
    return self->handle_message(message, wparam, lparam);
  } catch (...) {
    write_log_line("window: unexpected error in a message handler");
    return DefWindowProcW(window, message, wparam, lparam);
  }
}

// GET_X_LPARAM keeps the sign, since captured or multi-monitor coordinates can be negative.
POINT MainWindow::client_point(LPARAM lparam) const { return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

// Reads the window's current DPI on each call, so a DPI change applies at once: 150 pixels at 144
// dpi are 100 DIPs.
float MainWindow::to_dips(int pixels) const { return pixels_to_dips(pixels, GetDpiForWindow(window_)); }

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  App& app = *app_;
  switch (message) {
    case WM_CREATE:
      renderer_.set_dpi(GetDpiForWindow(window_));
      return 0;
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SIZE:
      // The new client width and height in pixels.
      renderer_.resize(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_DPICHANGED: {
      renderer_.set_dpi(HIWORD(wparam));
      // Windows' suggested rectangle for the new DPI.
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      repaint();
      return 0;
    }
    case WM_NCHITTEST: {
      POINT point = client_point(lparam);  // screen coordinates here
      ScreenToClient(window_, &point);
      // Empty art drags the window; controls get the pointer.
      return app.hit_test(to_dips(point.x), to_dips(point.y)) == Control::none ? HTCAPTION : HTCLIENT;
    }
    case WM_MOUSEMOVE: {
      const POINT point = client_point(lparam);
      // One leave notice per request; WM_MOUSELEAVE clears the flag so the next move asks again.
      if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      app.pointer_moved(to_dips(point.x), to_dips(point.y));
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const POINT point = client_point(lparam);
      app.button_down(to_dips(point.x), to_dips(point.y));
      // With capture, the button-up arrives even outside the window, so button_up can cancel the
      // click there.
      SetCapture(window_);
      return 0;
    }
    case WM_LBUTTONUP: {
      // Released before the app acts, because the click may destroy the window.
      ReleaseCapture();
      const POINT point = client_point(lparam);
      app.button_up(to_dips(point.x), to_dips(point.y));
      return 0;
    }
    case WM_MOUSELEAVE:
      tracking_ = false;
      app.pointer_left();
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_RETURN) app.on_enter();
      if (wparam == VK_ESCAPE) app.on_escape();
      return 0;
    // Not passed to DefWindowProcW, which would destroy the window; App::on_close decides.
    case WM_CLOSE:
      app.on_close();
      return 0;
    case WM_DESTROY:
      // Set first, so the loop in run ends even if on_destroy throws.
      destroyed_ = true;
      app.on_destroy();
      return 0;
    case message_worker:
      app.on_worker_message(static_cast<std::uintptr_t>(lparam));
      return 0;
    case message_progress:
      app.on_progress();
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

void MainWindow::paint() {
  PAINTSTRUCT paint_struct;
  BeginPaint(window_, &paint_struct);
  // When the frame cannot begin, nothing is drawn this time.
  if (renderer_.begin_frame(window_, GetDpiForWindow(window_))) {
    app_->draw(renderer_);
    // A lost device: the next paint makes the surface and its bitmaps again.
    if (!renderer_.end_frame()) InvalidateRect(window_, nullptr, FALSE);
  }
  // Always paired with BeginPaint, also when no frame was drawn.
  EndPaint(window_, &paint_struct);
}

}  // namespace vup
