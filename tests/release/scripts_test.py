#!/usr/bin/env python3
"""The project's commands before they start any work: --help, and the release's
argument checks, which must come before its setup and its builds.
    python3 scripts_test.py
"""
import os
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(ROOT, "scripts")
RELEASE = os.path.join(SCRIPTS, "release")
GOOD_KEY = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="


def run(*args, env=None):
    started = time.monotonic()
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=60,
                            env={**os.environ, **(env or {})})
    return result, time.monotonic() - started


class HelpTest(unittest.TestCase):
    def test_every_script_answers_help_on_standard_output(self):
        commands = [[os.path.join(SCRIPTS, name)] for name in
                    ("setup", "test", "demo", "release", "check-reproducible", "codesign", "fonts")]
        commands.append(["python3", os.path.join(SCRIPTS, "demo.py")])
        commands += [[os.path.join(ROOT, "bench", name)] for name in ("hash.sh", "http-download", "update-bench")]
        for command in commands:
            for flag in ("--help", "-h"):
                with self.subTest(command=os.path.basename(command[-1]), flag=flag):
                    result, seconds = run(*command, flag)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, "")
                    self.assertGreater(len(result.stdout.splitlines()), 2, result.stdout)
                    # Its usage, and no sign of work: no setup, no build.
                    self.assertNotIn("setup:", result.stdout)
                    self.assertLess(seconds, 5)

    def test_release_help_names_keygen(self):
        result, _ = run(RELEASE, "--help")
        self.assertIn("scripts/release keygen --secret-key FILE", result.stdout)


class ReleaseArgumentsTest(unittest.TestCase):
    """Refused at once, before the setup (which says "checking the packages")."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", self.work])
        self.existing = os.path.join(self.work, "release.key")
        with open(self.existing, "w") as f:
            f.write("not to be overwritten\n")

    def test_refusals(self):
        url = "https://updates.example.com/"
        cases = [
            ("keygen without a file", ["keygen"], "--secret-key FILE is missing"),
            ("keygen over an existing file", ["keygen", "--secret-key", self.existing], "already exists"),
            ("keygen into a missing folder", ["keygen", "--secret-key", os.path.join(self.work, "no", "k")],
             "does not exist"),
            ("keygen with another option", ["keygen", "--url", url], "unexpected argument '--url'"),
            ("no key", ["--url", url], "--public-key is missing"),
            ("a secret key as the public key", ["--url", url, "--public-key", "VELMORA-SECRET-KEY-" + GOOD_KEY],
             "this is the SECRET key"),
            ("a key one character short", ["--url", url, "--public-key", GOOD_KEY[1:]], "malformed"),
            ("plain http", ["--url", "http://updates.example.com/", "--public-key", GOOD_KEY], "https://"),
            ("a bad version", ["--url", url, "--public-key", GOOD_KEY, "--version", "1.02"], "no leading zeros"),
            ("an unknown option", ["--colour"], "unexpected argument '--colour'"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                if args[0] != "keygen":
                    args = ["--out", os.path.join(self.work, "dist"), "--build", os.path.join(self.work, "build"), *args]
                result, seconds = run(RELEASE, *args)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertNotIn("checking the packages", result.stdout + result.stderr)
                self.assertLess(seconds, 10)
        with open(self.existing) as f:
            self.assertEqual(f.read(), "not to be overwritten\n")


if __name__ == "__main__":
    unittest.main()
