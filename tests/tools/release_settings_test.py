#!/usr/bin/env python3
"""The build's check of the update address and the public key: velmora-check-config
(the programs' own rules) says why, case by case, its verdict words (which the configure
step reads) agree, and a configure of the project refuses what they refuse.

    release_settings_test.py CMAKE SOURCE_DIR VELMORA_CHECK_CONFIG
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE, SOURCE, CHECK_CONFIG = (sys.argv[1:4] + ["", "", ""])[:3]

GOOD_URL = "https://updates.example.com/game/"
GOOD_KEY = base64.b64encode(bytes(range(32))).decode()
PLUS_KEY = base64.b64encode(bytes([0xFB] * 32)).decode()  # holds "+" and "/"
SECRET_FILE = ("VELMORA-SECRET-KEY-" + GOOD_KEY + "\n# The secret key of a VelmoraUpdater release.\n")

# (address, the reason it is refused for, or None when it is accepted)
ADDRESSES = [
    ("https://updates.invalid/", None),
    (GOOD_URL, None),
    ("https://h:8443/a/b/", None),
    ("https://127.0.0.1:1/", None),
    ("https://h:65535/", None),
    ("https://h:00443/", None),
    ("https://h/a;b/", None),
    ("https://h/a b/", None),
    ("http://updates.example.com/", "it must begin with https:// (updates never come over plain http)"),
    ("HTTPS://h/", "it must begin with https://"),
    ("ftp://h/", "it must begin with https://"),
    ("", "it must begin with https://"),
    ("https://updates.example.com", "it must end with \"/\""),
    ("https://updates.example.com/game", "it must end with \"/\""),
    ("https://", "it names no host"),
    ("https:///", "it names no host"),
    ("https://:443/", "it names no host before the port"),
    ("https://h:/", "the port must be"),
    ("https://h:0/", "the port must be"),
    ("https://h:65536/", "the port must be"),
    ("https://h:123456/", "the port must be"),
    ("https://h:8a/", "the port must be"),
    ("https://user:pw@h/", "the port must be"),
    ("https://[::1]/", "the port must be"),
    ("https://user@h/", "the host name may hold only"),
    ("https://h_x:8443/", "the host name may hold only"),
    ("https://h x/", "the host name may hold only"),
]

# (key, "missing" / "secret" / "malformed", or None when it is accepted)
KEYS = [
    (GOOD_KEY, None),
    (PLUS_KEY, None),
    ("", "missing"),
    ("VELMORA-SECRET-KEY-" + GOOD_KEY, "secret"),
    (SECRET_FILE, "secret"),
    ("x VELMORA-SECRET-KEY-", "secret"),
    (GOOD_KEY[:43] + "!", "malformed"),
    (GOOD_KEY[:42] + "9=", "malformed"),  # stray bits before the "="
    (base64.b64encode(bytes(31)).decode(), "malformed"),
    (base64.b64encode(bytes(33)).decode(), "malformed"),
    (base64.b64encode(bytes(36)).decode(), "malformed"),
    (GOOD_KEY[:43], "malformed"),
    (GOOD_KEY + "\n", "malformed"),
    (" " + GOOD_KEY, "malformed"),
    (PLUS_KEY.replace("+", "-").replace("/", "_"), "malformed"),
    (GOOD_KEY[:10] + ";" + GOOD_KEY[11:], "malformed"),
]
KEY_SENTENCES = {
    "missing": "the public key is missing",
    "secret": "this is the SECRET key, not the public key",
    "malformed": "the public key is malformed",
}


def programs_say(url, key, next_key=None):
    run = subprocess.run([CHECK_CONFIG, url, key] + ([] if next_key is None else [next_key]),
                         capture_output=True, text=True)
    return run.returncode == 0, run.stderr.splitlines()


def verdict(kind, *values):
    """The word and the sentence the configure step reads for one setting."""
    run = subprocess.run([CHECK_CONFIG, "--" + kind, *values], capture_output=True, text=True)
    word = run.stdout.strip()
    assert (run.returncode == 0) == (word == "accepted"), (kind, value, run)
    return word, run.stderr.strip()


class Agreement(unittest.TestCase):
    def check(self, url, key, url_reason, key_kind):
        accepted, lines = programs_say(url, key)
        url_word, url_sentence = verdict("url", url)
        key_word, key_sentence = verdict("key", key)
        self.assertEqual(url_word, "accepted" if url_reason is None else "refused")
        self.assertEqual(key_word, key_kind or "accepted")
        self.assertEqual([line for line in (url_sentence, key_sentence) if line], lines)
        self.assertEqual(accepted, url_reason is None and key_kind is None, lines)
        expected = []
        if url_reason is not None:
            expected.append("the update address \"%s\" is not one the updater accepts: %s" % (url, url_reason))
        if key_kind is not None:
            expected.append(KEY_SENTENCES[key_kind])
        self.assertEqual(len(lines), len(expected), lines)
        for line, start in zip(lines, expected):
            self.assertTrue(line.startswith(start), (line, start))
        if url_reason is not None:
            self.assertTrue(lines[0].endswith("A good one: " + GOOD_URL), lines[0])

    def test_addresses(self):
        for url, reason in ADDRESSES:
            with self.subTest(url=url):
                self.check(url, GOOD_KEY, reason, None)

    def test_keys(self):
        for key, kind in KEYS:
            with self.subTest(key=key):
                self.check(GOOD_URL, key, None, kind)

    def test_both_wrong(self):
        self.check("http://h/", SECRET_FILE, "it must begin with https://", "secret")

    def test_next_keys(self):
        # (next key, first key, the configure's verdict on the next key, the lines said after the first key's own)
        cases = [
            ("", GOOD_KEY, "accepted", []),
            (PLUS_KEY, GOOD_KEY, "accepted", []),
            (GOOD_KEY[:43], GOOD_KEY, "malformed", ["the next public key: the public key is malformed"]),
            ("VELMORA-SECRET-KEY-" + GOOD_KEY, GOOD_KEY, "secret", ["the next public key: this is the SECRET key"]),
            (PLUS_KEY, "", "refused", ["the public key is missing",
                                       "a next public key needs the key it comes after: set the public key too"]),
        ]
        for next_key, key, word, expected in cases:
            with self.subTest(next_key=next_key, key=key):
                accepted, lines = programs_say(GOOD_URL, key, next_key)
                self.assertEqual(accepted, not expected, lines)
                self.assertEqual(len(lines), len(expected), lines)
                for line, start in zip(lines, expected):
                    self.assertTrue(line.startswith(start), (line, start))
                said, sentence = verdict("next-key", next_key, key)
                self.assertEqual(said, word)
                self.assertEqual(sentence, lines[-1] if word != "accepted" else "")

    def test_secret_key_sentence_says_what_to_give_instead(self):
        _, lines = programs_say(GOOD_URL, "VELMORA-SECRET-KEY-" + GOOD_KEY)
        self.assertIn("velmora-publish public-key --secret-key FILE", lines[0])


class Configure(unittest.TestCase):
    """A configure of the project, which stops at the check (so it stays quick)."""

    def configure(self, *settings, toolchain=None):
        build = self.build = tempfile.mkdtemp(prefix="vup-configure-")
        self.addCleanup(shutil.rmtree, build, True)
        args = [CMAKE, "-S", SOURCE, "-B", build, "-G", "Ninja", "-DVELMORA_TESTS=OFF", *settings]
        if toolchain:
            args.append("-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(SOURCE, "cmake", toolchain))
        run = subprocess.run(args, capture_output=True, text=True, timeout=300)
        cache = os.path.join(build, "CMakeCache.txt")
        self.cache = open(cache).read() if os.path.exists(cache) else ""
        # CMake wraps the lines of its messages; the words are what count.
        return run.returncode, " ".join(run.stderr.split())

    def test_secret_key_refused_in_both_builds(self):
        for toolchain in (None, "mingw-w64.cmake"):
            with self.subTest(toolchain=toolchain):
                if toolchain and not shutil.which("x86_64-w64-mingw32-g++-posix"):
                    self.skipTest("no MinGW-w64 compiler on this machine (a native-only setup)")
                code, said = self.configure("-DVELMORA_PUBLIC_KEY=" + SECRET_FILE, toolchain=toolchain)
                self.assertNotEqual(code, 0)
                self.assertIn("VELMORA_PUBLIC_KEY: this is the SECRET key, not the public key", said)
                self.assertIn("Give the public key, which velmora-publish public-key --secret-key FILE prints", said)
                # Nor does the secret stay in the build folder's cache.
                self.assertIn("VELMORA_UPDATE_URL", self.cache)
                self.assertNotIn(GOOD_KEY, self.cache)

    def test_next_key_checked_and_built_in(self):
        code, said = self.configure("-DVELMORA_PUBLIC_KEY=" + GOOD_KEY, "-DVELMORA_PUBLIC_KEY_NEXT=" + SECRET_FILE)
        self.assertNotEqual(code, 0)
        self.assertIn("VELMORA_PUBLIC_KEY_NEXT: the next public key: this is the SECRET key", said)
        self.assertNotIn("VELMORA-SECRET-KEY-", self.cache)
        code, said = self.configure("-DVELMORA_PUBLIC_KEY=" + GOOD_KEY, "-DVELMORA_PUBLIC_KEY_NEXT=" + PLUS_KEY)
        self.assertEqual(code, 0, said)
        with open(os.path.join(self.build, "generated", "build_config.h")) as f:
            self.assertIn('next_public_key[] = "%s";' % PLUS_KEY, f.read())

    def test_bad_address_and_malformed_key_refused(self):
        code, said = self.configure("-DVELMORA_UPDATE_URL=http://updates.example.com",
                                    "-DVELMORA_PUBLIC_KEY=" + base64.b64encode(bytes(31)).decode())
        self.assertNotEqual(code, 0)
        self.assertIn("VELMORA_UPDATE_URL: the update address \"http://updates.example.com\" is not one the updater "
                      "accepts: it must begin with https://", said)
        self.assertIn("A good one: https://updates.example.com/game/", said)
        self.assertIn("VELMORA_PUBLIC_KEY: the public key is malformed", said)
        code, said = self.configure("-DVELMORA_UPDATE_URL=https://updates.example.com/game")
        self.assertNotEqual(code, 0)
        self.assertIn("it must end with \"/\", as a folder does", said)


if __name__ == "__main__":
    if not CHECK_CONFIG:
        sys.exit("usage: release_settings_test.py CMAKE SOURCE_DIR VELMORA_CHECK_CONFIG")
    unittest.main(argv=sys.argv[:1], verbosity=2)
