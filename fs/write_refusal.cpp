/*
 * Turns platform error numbers into the few refusal causes a player is shown, with separate rules
 * for creating a file and for moving or deleting one.
 */
#include "fs/write_refusal.h"

#include <cerrno>

namespace vup {

int refine_access_denied(int error, std::optional<std::uint32_t> attributes) {
  // With no attributes read, access denied stays as it is and later reads as held.
  if (error == win_error_access_denied && attributes && (*attributes & win_attribute_read_only) != 0) {
    return win_error_file_read_only;
  }
  return error;
}

WriteRefusal classify_windows_error(int error) {
  switch (error) {
    case win_error_access_denied:
    case win_error_sharing_violation:
      return WriteRefusal::held;
    case win_error_file_read_only:
      return WriteRefusal::read_only;
    case win_error_virus_infected:
    case win_error_virus_deleted:
      return WriteRefusal::security_software;
    case win_error_handle_disk_full:
    case win_error_disk_full:
      return WriteRefusal::disk_full;
    default:
      return WriteRefusal::other;
  }
}

WriteRefusal classify_posix_error(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      // POSIX has no held files: a read-only mount or a missing permission is no_rights.
      return WriteRefusal::no_rights;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return WriteRefusal::disk_full;
    default:
      return WriteRefusal::other;
  }
}

WriteRefusal classify_windows_create_error(int error) {
  // Access denied on create is the folder's rights; every other number reads as for a move.
  if (error == win_error_access_denied) return WriteRefusal::no_rights;
  return classify_windows_error(error);
}

WriteRefusal classify_posix_create_error(int error) { return classify_posix_error(error); }

}  // namespace vup
