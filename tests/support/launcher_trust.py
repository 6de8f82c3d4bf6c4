"""The launcher's trust block, as the tests write it into fake launchers and
rewrite it in copies of a real one: the address, keys and version a launcher says
it trusts, framed by its marker, its length and a CRC-32."""
import struct
import zlib

MARKER = bytes([0xB7]) + b"VelmoraTrust" + bytes([0x1A, 0x00, 0xE5])
BLOCK_SIZE = 1024


def trust_block(url, keys, version="1.1", size=None):
    """The block; padded with zeros to `size` bytes when given."""
    body = ("url=%s\n" % url + "".join("key=%s\n" % key for key in keys) + "version=%s\n" % version).encode()
    framed = bytes([1]) + struct.pack("<H", len(body)) + body
    block = MARKER + framed + struct.pack("<I", zlib.crc32(framed))
    return block if size is None else block + b"\0" * (size - len(block))


def fake_launcher(url, keys, version="1.1", text=b"a launcher"):
    """Bytes that start as a Windows program and carry a trust block."""
    return b"MZ\x90\x00 " + text + b" " + trust_block(url, keys, version) + b"\0" * 16


def rewrite_trust(program, url, keys, version="1.1"):
    """`program` (bytes of a built launcher) with every copy of its block saying
    other things (a compiler may lay the constant out more than once)."""
    block = trust_block(url, keys, version, BLOCK_SIZE)
    rewritten = bytearray(program)
    found = 0
    at = program.find(MARKER)
    while at >= 0:
        length = struct.unpack("<H", program[at + 17:at + 19])[0]
        framed = program[at + 16:at + 19 + length]
        if program[at + 16] == 1 and length <= BLOCK_SIZE - 23 and \
                struct.pack("<I", zlib.crc32(framed)) == program[at + 19 + length:at + 23 + length]:
            rewritten[at:at + BLOCK_SIZE] = block
            found += 1
        at = program.find(MARKER, at + 1)
    assert found, "the program carries no trust block"
    return bytes(rewritten)
