// The lines velmora-update adds after a failed run, for what the run's own message
// leaves to guess. They follow the outcome's code and cause, never its wording.
#include "tools/update/advice.h"

#include <gtest/gtest.h>

namespace {

using vup::Cause;
using vup::Outcome;
using vup::tools::advice_lines;

// Each case gives an outcome's code, cause and message, the server address, and the expected
// opening of the single advice line. The host in the advice comes from the address, with the port
// shown in the cannot-connect line. A cause of none gives no line, and so does a cause paired with
// a code that does not cover it (download_failed with cannot_connect, not_verified with
// certificate).
TEST(Advice, FollowsTheCauseOfEachFailure) {
  const struct {
    int code;
    Cause cause;
    const char* message;
    const char* address;
    const char* first_words;  // empty: no line
  } cases[] = {
      // No connection: the same advice in both builds, whatever the message says.
      {vup::code_unreachable, Cause::cannot_connect,
       "could not check for updates (network problem: request failed (error 12029)). Try again later.",
       "https://up.example:8443/g/",
       "No connection to up.example:8443 could be made: check that the update server is running"},
      {vup::code_unreachable, Cause::connection_refused,
       "could not check for updates (network problem: the connection to up.example was refused (error 7)). Try "
       "again later.",
       "https://up.example/", "The connection to up.example was refused: check that the update server is running"},
      {vup::code_unreachable, Cause::host_not_found,
       "could not check for updates (network problem: request failed (error 12007)). Try again later.",
       "https://up.example:8443/", "The host name up.example was not found: check"},
      // A stall, of the list or of a file, is not a damaged release.
      {vup::code_unreachable, Cause::timed_out, "could not check for updates (...). Try again later.",
       "https://up.example/", "The update server stopped answering, or sent too slowly"},
      {vup::code_download_failed, Cause::timed_out, "Data/a.rk: the update server stopped answering (...)",
       "https://up.example/", "The update server stopped answering, or sent too slowly"},
      {vup::code_download_failed, Cause::missing_on_server, "Data/a.rk: the server answered 404",
       "https://up.example/", "The update server does not have Data/a.rk (it answered 404)"},
      {vup::code_download_failed, Cause::damaged_file,
       "Data/a.rk: the file arrived damaged (its hash does not match the manifest)", "https://up.example/",
       "The update server sends Data/a.rk with another size or content"},
      {vup::code_untrusted, Cause::key_mismatch, "the update could not be trusted: ...", "https://up.example/",
       "The release on the update server was signed with another key"},
      {vup::code_not_verified, Cause::untrusted_authority, "the update host could not be verified: ...",
       "https://up.example/", "If the update host's certificate comes from a private certificate authority"},
      // Nothing to add: no cause, or a cause that another code does not explain.
      {vup::code_unreachable, Cause::none,
       "could not check for updates (network problem: request failed (error 12029)). Try again later.",
       "https://up.example/", ""},
      {vup::code_download_failed, Cause::none, "Data/a.rk: the server answered 404", "https://up.example/", ""},
      {vup::code_download_failed, Cause::cannot_connect, "Data/a.rk: network problem: request failed (error 12029)",
       "https://up.example/", ""},
      {vup::code_not_verified, Cause::certificate, "the update host could not be verified: ... not from an authority",
       "https://up.example/", ""},
      {vup::code_untrusted, Cause::none, "the update could not be trusted: the manifest signature does not verify",
       "https://up.example/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto lines = advice_lines(Outcome{c.code, c.message, c.cause}, c.address);
    // An empty first_words means that no advice line is expected.
    if (*c.first_words == '\0') {
      // The streamed lines[0] is evaluated only when the expectation fails, that is, only when
      // lines is not empty.
      EXPECT_TRUE(lines.empty()) << lines[0];
    } else {
      ASSERT_EQ(lines.size(), 1u);
      // rfind from position 0 matches only at the start. So this checks the opening words and
      // leaves the rest of the line's wording free.
      EXPECT_EQ(lines[0].rfind(c.first_words, 0), 0u) << lines[0];
    }
  }
}

// outcome_line replaces "the update host" in the run's message with "The update server" and keeps
// the certificate explanation exactly once.
TEST(Advice, AnUnknownAuthorityIsSaidOnce) {
  const Outcome outcome{vup::code_not_verified,
                        "the update host could not be verified: the host's certificate is not from an authority "
                        "this system trusts (error 20, flags 0x00000008).",
                        Cause::untrusted_authority};
  EXPECT_EQ(vup::tools::outcome_line(outcome),
            "The update server could not be verified: the host's certificate is not from an authority this system "
            "trusts (error 20, flags 0x00000008).");
}

}  // namespace
