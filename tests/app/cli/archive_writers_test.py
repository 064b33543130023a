#!/usr/bin/env python3
"""vantrel-cli build from archives that other programs wrote, made here from one set of ROMs:
Python's zipfile, Info-ZIP zip, 7-Zip, bsdtar and gzip, at several levels, with members of
many sizes, compressible and not. Every member must be taken, and each image must be the
image built from the unpacked ROMs.

Usage: archive_writers_test.py CLI. Exit status 77 (skipped) when a writer is missing.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

CLI = os.path.abspath(sys.argv[1])
WRITERS = ["zip", "7z", "bsdtar", "gzip"]

# Sizes where a packer's blocks, zlib's window and our reader's chunks change: powers of
# two and their neighbours.
SMALL = [0, 1, 2, 3, 255, 256, 257, 4095, 4096, 4097, 32767, 32768, 32769, 65535, 65536,
         65537, 131071, 131072, 131073, 262145, (1 << 20) - 1, 1 << 20, (1 << 20) + 1]
# The member limit itself, once per writer.
LARGE = [(8 << 20) + 1, 32 << 20]


def rom(size, kind, seed):
    """ROM-like bytes: runs, repeats and a little noise; the same filled up with 0xFF to its
    size, as dumps are (a few input bytes then make much output); or no pattern at all."""
    generator = random.Random(seed)
    if kind == "Noise":
        return generator.randbytes(size)
    if kind == "Padded":
        return rom(size // 5, "Packed", seed).ljust(size, b"\xff")
    pieces = []
    total = 0
    while total < size:
        choice = generator.random()
        if choice < 0.3:
            piece = bytes([generator.randrange(256)]) * generator.randrange(1, 600)
        elif choice < 0.6 and pieces:
            piece = pieces[generator.randrange(len(pieces))]
        else:
            piece = generator.randbytes(generator.randrange(1, 64))
        pieces.append(piece)
        total += len(piece)
    return b"".join(pieces)[:size]


def make_roms(folder, sizes):
    names = []
    for index, size in enumerate(sizes):
        for seed, kind in enumerate(("Packed", "Padded", "Noise")):
            extension = ("ngp", "ws", "gg")[index % 3]
            name = "%s %d.%s" % (kind, size, extension)
            with open(os.path.join(folder, name), "wb") as out:
                out.write(rom(size, kind, size * 3 + seed))
            names.append(name)
    return names


def run(*command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, check=False)


def must(*command, cwd):
    done = run(*command, cwd=cwd)
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (command[0], done.stderr.decode(errors="replace")))


class Unseekable:
    """An output that cannot seek, as a pipe: zipfile then puts sizes after the data."""

    def __init__(self, out):
        self.out = out

    def write(self, data):
        return self.out.write(data)

    def flush(self):
        self.out.flush()


def python_zip(level, stream=False):
    def write(archive, folder, names):
        method = zipfile.ZIP_STORED if level is None else zipfile.ZIP_DEFLATED

        def fill(out):
            with zipfile.ZipFile(out, "w", compression=method, compresslevel=level) as z:
                for name in names:
                    with open(os.path.join(folder, name), "rb") as rom_file:
                        data = rom_file.read()
                    if stream:
                        # Written as it comes, with a data descriptor after each member.
                        with z.open(zipfile.ZipInfo(name), "w", force_zip64=False) as member:
                            member.write(data)
                    else:
                        z.writestr(name, data)

        if stream:
            with open(archive, "wb") as out:
                fill(Unseekable(out))
        else:
            fill(archive)
    return write


def tool(*options):
    def write(archive, folder, names):
        command = [o.replace("@ARCHIVE@", archive) for o in options]
        must(*command, *names, cwd=folder)
    return write


def info_zip_streamed(archive, folder, names):
    with open(archive, "wb") as out:
        done = subprocess.run(["zip", "-q", "-X", "-"] + names, cwd=folder, stdout=out,
                              stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise RuntimeError("zip - failed: %s" % done.stderr.decode(errors="replace"))


def in_front(correct):
    """A self-extractor: a program in front of the archive, its offsets corrected by
    zip -A or left as they were."""
    def write(archive, folder, names):
        packed = archive + ".part"
        must("zip", "-q", "-X", "-6", packed, *names, cwd=folder)
        with open(archive, "wb") as out, open(packed, "rb") as part:
            out.write(random.Random(5).randbytes(40000))
            out.write(part.read())
        os.remove(packed)
        if correct:
            must("zip", "-q", "-A", archive, cwd=folder)
    return write


def zip_writers():
    writers = [("python zipfile stored", python_zip(None))]
    writers += [("python zipfile level %d" % level, python_zip(level)) for level in range(10)]
    writers.append(("python zipfile streamed", python_zip(6, stream=True)))
    writers += [("zip -%d" % level, tool("zip", "-q", "-X", "-%d" % level, "@ARCHIVE@"))
                for level in range(10)]
    writers.append(("zip - (streamed)", info_zip_streamed))
    writers.append(("zip -6, data in front, zip -A", in_front(True)))
    writers.append(("zip -6, data in front, uncorrected", in_front(False)))
    writers += [("7z -mx=%d" % level, tool("7z", "a", "-bd", "-tzip", "-mx=%d" % level,
                                           "@ARCHIVE@"))
                for level in (0, 1, 5, 9)]
    writers.append(("bsdtar --format zip", tool("bsdtar", "--format", "zip", "-cf", "@ARCHIVE@")))
    writers.append(("bsdtar --format zip, stored",
                    tool("bsdtar", "--format", "zip", "--options", "zip:compression=store",
                         "-cf", "@ARCHIVE@")))
    return writers


def main():
    missing = [w for w in WRITERS if shutil.which(w) is None]
    if missing:
        print("skipped: %s missing (scripts/setup.sh installs them)" % ", ".join(missing))
        return 77
    work = tempfile.mkdtemp(prefix="vantrel-writers-")
    failures = []
    try:
        with open(os.path.join(work, "vantrel.gba"), "wb") as emulator:
            emulator.write(random.Random(7).randbytes(100001))
        references = {}

        def build(output, arguments):
            done = run(CLI, "build", "-o", output, "--emulator", "vantrel.gba", *arguments,
                       cwd=work)
            lines = [l for l in done.stderr.decode(errors="replace").splitlines()
                     if not l.startswith("Warning: The image is ")]
            return done.returncode, lines, os.path.join(work, output)

        def reference(folder, names):
            key = (folder, tuple(names))
            if key not in references:
                output = "reference %d.gba" % len(references)
                code, lines, path = build(output, [os.path.join(folder, n) for n in names])
                if code != 0 or lines:
                    raise RuntimeError("the build from files failed: %s" % lines)
                references[key] = path
            return references[key]

        def check(what, folder, names, image_arguments):
            code, lines, image = build("archive.gba", image_arguments)
            with open(image, "rb") as got_file, open(reference(folder, names), "rb") as want:
                same = code == 0 and got_file.read() == want.read()
            result = "ok" if same and not lines else "FAILED"
            print("%s: %s (%d members)%s" % (result, what, len(names),
                                             "" if not lines else ": " + " | ".join(lines)))
            if result != "ok":
                failures.append(what)

        for label, sizes, writers in (
                ("", SMALL, zip_writers()),
                (", up to 32 MiB", LARGE, [w for w in zip_writers() if w[0] in (
                    "python zipfile level 6", "zip -6", "7z -mx=5", "bsdtar --format zip")])):
            folder = os.path.join(work, "roms" + str(len(sizes)))
            os.mkdir(folder)
            names = make_roms(folder, sizes)
            for what, write in writers:
                archive = os.path.join(work, "set.zip")
                if os.path.exists(archive):
                    os.remove(archive)
                write(archive, folder, names)
                tested = run("unzip", "-tqq", archive, cwd=work)
                # 1: sound, with a warning (the bytes in front that no offset counts).
                if tested.returncode not in ((0, 1) if "uncorrected" in what else (0,)):
                    raise RuntimeError("%s wrote an archive unzip -t refuses" % what)
                # Members in the order the writer stored them, as the build lists them.
                with zipfile.ZipFile(archive) as z:
                    order = [info.filename for info in z.infolist()]
                check(what + label, folder, order, [archive])
            for level in (1, 6, 9):
                gz_folder = os.path.join(work, "gz%d-%d" % (level, len(sizes)))
                os.mkdir(gz_folder)
                for name in names:
                    shutil.copy(os.path.join(folder, name), gz_folder)
                must("gzip", "-%d" % level, *names, cwd=gz_folder)
                check("gzip -%d%s" % (level, label), folder, names,
                      [os.path.join(gz_folder, n + ".gz") for n in names])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d writer(s) failed: %s" % (len(failures), ", ".join(failures)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
