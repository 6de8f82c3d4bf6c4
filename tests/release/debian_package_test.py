#!/usr/bin/env python3
"""The Debian packages of the Linux tools, as a server host installs them:
    debian_package_test.py VELMORA_UPDATE VELMORA_PUBLISH
apt resolves each package's dependencies on this machine, the tool lands in
/usr/bin, and the program taken out of the package runs and says its version.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGE = os.path.join(ROOT, "scripts", "debian-package")
PROGRAMS = dict(zip(("velmora-update", "velmora-publish"), sys.argv[1:3]))


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, **kwargs)


class DebianPackageTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vup-deb-")
        self.addCleanup(shutil.rmtree, self.work)

    def test_each_tool_installs_and_runs(self):
        arch = run("dpkg", "--print-architecture").stdout.strip()
        for tool, program in PROGRAMS.items():
            with self.subTest(tool):
                made = run(PACKAGE, tool, program, "1.2.3", self.work)
                self.assertEqual(made.returncode, 0, made.stderr)
                deb = made.stdout.strip()
                self.assertEqual(deb, os.path.join(self.work, "%s_1.2.3_%s.deb" % (tool, arch)))

                fields = run("dpkg-deb", "--field", deb, "Package", "Version", "Depends").stdout
                self.assertIn("Version: 1.2.3", fields)
                for library in ("libc6", "libssl3", "libstdc++6") + (("libcurl4",) if tool == "velmora-update" else ()):
                    self.assertIn(library, fields)
                # apt finds every dependency on this machine (and would install nothing else broken).
                simulated = run("apt-get", "install", "--simulate", "-o", "Debug::NoLocking=1", deb)
                self.assertEqual(simulated.returncode, 0, simulated.stdout + simulated.stderr)
                self.assertIn("Inst %s (1.2.3" % tool, simulated.stdout)

                contents = run("dpkg-deb", "--contents", deb).stdout
                self.assertRegex(contents, r"-rwxr-xr-x root/root +\d+ .* \./usr/bin/%s\n" % tool)
                if tool == "velmora-update":
                    self.assertIn("./usr/share/doc/velmora-update/examples/game-server.service", contents)

                unpacked = os.path.join(self.work, tool)
                self.assertEqual(run("dpkg-deb", "-x", deb, unpacked).returncode, 0)
                version = run(os.path.join(unpacked, "usr", "bin", tool), "--version")
                self.assertEqual(version.returncode, 0, version.stderr)
                self.assertRegex(version.stdout, r"^%s \d+(\.\d+)+(, updating from https:\S+)?\n$" % tool)
                if tool == "velmora-update" and shutil.which("systemd-analyze"):
                    self.check_unit(unpacked)

    def check_unit(self, unpacked):
        """The packaged unit, with its programs where this test has them, passes systemd's own check."""
        with open(os.path.join(unpacked, "usr/share/doc/velmora-update/examples/game-server.service")) as f:
            unit = f.read()
        self.assertIn("ExecStartPre=/usr/bin/velmora-update --folder /srv/game --verify", unit)
        path = os.path.join(self.work, "game-server.service")
        with open(path, "w") as f:
            f.write(unit.replace("/usr/bin/velmora-update", os.path.join(unpacked, "usr/bin/velmora-update"))
                        .replace("/srv/game/start-server", "/bin/true"))
        checked = run("systemd-analyze", "verify", path)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        os.remove(path)

    def test_refusals(self):
        update = PROGRAMS["velmora-update"]
        cases = [
            ("another tool", ["velmora-window", update, "1.1", self.work], "must be velmora-update or"),
            ("not a program", ["velmora-update", os.path.join(self.work, "none"), "1.1", self.work], "is not a program"),
            ("a bad version", ["velmora-update", update, "v1", self.work], "is not a version"),
            ("no such folder", ["velmora-update", update, "1.1", os.path.join(self.work, "no")], "does not exist"),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                result = run(PACKAGE, *args)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
        self.assertEqual(os.listdir(self.work), [])


if __name__ == "__main__":
    if len(PROGRAMS) != 2:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1])
