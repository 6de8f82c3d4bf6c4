/*
 * POSIX forms: errors go to the POSIX rules, and folder protection and the read-only attribute do
 * nothing.
 */
#include "fs/write_refusal.h"

namespace vup {

WriteRefusal classify_write_error(int error) { return classify_posix_error(error); }
WriteRefusal classify_create_error(int error) { return classify_posix_create_error(error); }
bool controlled_folder_access_on() { return false; }
void make_writable(const PathString&) {}

}  // namespace vup
