// Windows: the copy with CopyFileW and the start through the shell.
#include <windows.h>

#include "base/shell_open_win.h"
#include "fs/path_rules.h"
#include "fs/utf8_path.h"
#include "install/install_elsewhere.h"

namespace vup {
namespace {

InstallElsewhereResult failure(int error, std::string detail) {
  InstallElsewhereResult result;
  result.error = error;
  result.status = install_elsewhere_failed;
  result.detail = std::move(detail);
  return result;
}

}  // namespace

InstallElsewhereResult copy_program(const PathString& program, const PathString& target) {
  // Paths longer than the classic limit work only in the long form; the start through
  // the shell keeps the plain form, which the started program sees as its path.
  // An existing folder is fine; any other failure shows in the copy below.
  CreateDirectoryW(long_path_form(target).c_str(), nullptr);
  const PathString destination = program_copy_path(target, program);
  if (program.empty() || !CopyFileW(long_path_form(program).c_str(), long_path_form(destination).c_str(), FALSE)) {
    const int error = program.empty() ? ERROR_FILE_NOT_FOUND : static_cast<int>(GetLastError());
    return failure(error, copy_failure_detail(path_to_utf8(target), error));
  }
  InstallElsewhereResult result;
  result.ok = true;
  result.program = destination;
  return result;
}

bool start_program(const PathString& program, const PathString& folder, const PathString& arguments, int& error) {
  error = shell_open(program.c_str(), folder.c_str(), arguments.c_str());
  return error == 0;
}

}  // namespace vup
