#!/usr/bin/env python3
"""ostravel-cli build --json and --also, run as a script would run them.

Checks that --json prints exactly one JSON object on stdout and nothing on
stderr, for a build, a bad track and a track without tunnels; that usage
errors stay on stderr; that a clashing --also is refused before anything is
written; and that the glTF files are sound on their own terms (the .glb
framing, every view and accessor inside its buffer, the positions' bounds
exactly those of the data, indices in range, unit normals), and, with the
validator command given, that Khronos's glTF validator finds neither an
error nor a warning in any of them; a BMP texture comes with a PNG beside
each glTF file, listed in the report before it.

usage: check-build-report.py OSTRAVEL_CLI SAMPLES_DIR [VALIDATE...]
"""

import base64
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

CLI, SAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
VALIDATE = sys.argv[3:]
TRACK = os.path.join(SAMPLES, "tracks", "twin-tunnels.kvtrack")
problems = []


def check(condition, what):
    if not condition:
        problems.append(what)
    return condition


def run(*args, cwd):
    p = subprocess.run([CLI, *args], cwd=cwd, capture_output=True)
    return p.returncode, p.stdout, p.stderr


def report_of(stdout, what):
    """The one JSON object stdout holds, or None."""
    try:
        text = stdout.decode("utf-8", "surrogateescape")
        return json.loads(text)  # fails on anything before or after the object
    except (ValueError, UnicodeDecodeError) as e:
        problems.append(f"{what}: stdout is not one JSON object ({e}): {stdout[:200]!r}")
        return None


def snapshot(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.islink(path):
            out[name] = "-> " + os.readlink(path)
        elif os.path.isfile(path):
            with open(path, "rb") as f:
                out[name] = f.read()
        else:
            out[name] = "(folder)"
    return out


COMPONENT = {5120: ("b", 1), 5121: ("B", 1), 5122: ("h", 2), 5123: ("H", 2), 5125: ("I", 4), 5126: ("f", 4)}
WIDTH = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}


def check_gltf(document, binary, name):
    """Checks a glTF document against its buffer."""
    check(document.get("asset", {}).get("version") == "2.0", f"{name}: asset version")
    buffers = document.get("buffers", [])
    if not check(len(buffers) == 1, f"{name}: one buffer"):
        return
    if binary is None:
        uri = buffers[0].get("uri", "")
        prefix = "data:application/octet-stream;base64,"
        if not check(uri.startswith(prefix), f"{name}: buffer is a data URI"):
            return
        binary = base64.b64decode(uri[len(prefix):])
    check(buffers[0]["byteLength"] <= len(binary), f"{name}: buffer longer than its data")
    views = document.get("bufferViews", [])
    for i, v in enumerate(views):
        check(v.get("byteOffset", 0) + v["byteLength"] <= buffers[0]["byteLength"], f"{name}: view {i} outside")
        check(v.get("byteOffset", 0) % 4 == 0, f"{name}: view {i} not aligned")
    accessors = document.get("accessors", [])

    def values(index):
        a = accessors[index]
        fmt, size = COMPONENT[a["componentType"]]
        width = WIDTH[a["type"]]
        view = views[a["bufferView"]]
        start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        length = a["count"] * width * size
        check(a.get("byteOffset", 0) + length <= view["byteLength"], f"{name}: accessor {index} outside its view")
        flat = struct.unpack_from(f"<{a['count'] * width}{fmt}", binary, start)
        return [flat[k:k + width] for k in range(0, len(flat), width)]

    names = [n.get("name") for n in document.get("nodes", [])]
    check(len(names) == len(set(names)) and all(names), f"{name}: node names missing or repeated")
    check(sorted(document["scenes"][document.get("scene", 0)]["nodes"]) == list(range(len(names))),
          f"{name}: the scene does not hold every node")
    for m, mesh in enumerate(document.get("meshes", [])):
        for p in mesh["primitives"]:
            check(p.get("mode", 4) == 4, f"{name}: mesh {m} not triangles")
            a = accessors[p["attributes"]["POSITION"]]
            positions = values(p["attributes"]["POSITION"])
            as_float = lambda x: struct.unpack("<f", struct.pack("<f", x))[0]
            for axis in range(3):
                column = [v[axis] for v in positions]
                check(as_float(a["min"][axis]) == min(column), f"{name}: mesh {m} min[{axis}] is not the data's")
                check(as_float(a["max"][axis]) == max(column), f"{name}: mesh {m} max[{axis}] is not the data's")
            normals = values(p["attributes"]["NORMAL"])
            check(len(normals) == len(positions), f"{name}: mesh {m} normals count")
            check(all(abs(math.sqrt(sum(c * c for c in n)) - 1) < 1e-5 for n in normals),
                  f"{name}: mesh {m} normals not unit length")
            indices = [i[0] for i in values(p["indices"])]
            check(len(indices) % 3 == 0, f"{name}: mesh {m} index count")
            check(all(i < len(positions) for i in indices), f"{name}: mesh {m} index out of range")
            check(p.get("material") in range(len(document.get("materials", []))), f"{name}: mesh {m} material")


def check_glb(path):
    data = open(path, "rb").read()
    name = os.path.basename(path)
    if not check(len(data) >= 28, f"{name}: too short"):
        return
    magic, version, length = struct.unpack_from("<4sII", data, 0)
    check(magic == b"glTF" and version == 2, f"{name}: header")
    check(length == len(data), f"{name}: length {length} is not the file's {len(data)}")
    json_length, json_type = struct.unpack_from("<II", data, 12)
    check(json_type == 0x4E4F534A and json_length % 4 == 0, f"{name}: JSON chunk")
    document = json.loads(data[20:20 + json_length])
    at = 20 + json_length
    binary = b""
    if at < len(data):
        bin_length, bin_type = struct.unpack_from("<II", data, at)
        check(bin_type == 0x004E4942 and bin_length % 4 == 0, f"{name}: BIN chunk")
        check(at + 8 + bin_length == len(data), f"{name}: BIN chunk does not end the file")
        binary = data[at + 8:at + 8 + bin_length]
    check("uri" not in document["buffers"][0], f"{name}: the .glb buffer must be the BIN chunk")
    check_gltf(document, binary, name)


def validate(*paths):
    """Khronos's validator on the glTF files, when it was given."""
    if not VALIDATE:
        return
    p = subprocess.run([*VALIDATE, *paths], capture_output=True)
    check(p.returncode == 0, f"gltf-validator: {p.stdout.decode(errors='replace')}{p.stderr.decode(errors='replace')}")


def bmp(path, width, height):
    """A 24-bit BMP of a colour ramp."""
    rows = b"".join(bytes([(x * 16) & 255, (y * 32) & 255, 200]) for y in range(height) for x in range(width))
    head = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    head += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head + rows)


with tempfile.TemporaryDirectory(prefix="ostravel-report-") as tmp:
    # A build with every format, into a folder whose name is no UTF-8.
    folder = os.path.join(os.fsencode(tmp), b"out-\xff")
    os.mkdir(folder)
    folder = os.fsdecode(folder)
    shutil.copy(TRACK, os.path.join(folder, "lap.kvtrack"))
    code, out, err = run("build", "lap.kvtrack", "-o", "lap.3ds", "--also", "lap.glb", "--also", "Lap.GLTF",
                         "--also", os.path.join(folder, "lap.obj"), "--json", cwd=folder)
    check(code == 0, f"build: exit {code}: {err!r}")
    check(err == b"", f"build: stderr {err!r}")
    r = report_of(out, "build")
    if r:
        check(r["outcome"] == "built", f"build: outcome {r['outcome']}")
        check("error" not in r, "build: an error on success")
        roles = [(f["role"], f["format"]) for f in r["files"]]
        check(roles == [("mesh", "3ds"), ("track", "kvtrack"), ("backup", "kvtrack"), ("also", "glb"),
                        ("also", "gltf"), ("also", "mtl"), ("also", "obj")], f"build: files {roles}")
        for f in r["files"]:
            path = os.path.join(folder, f["path"])
            check(os.path.getsize(path) == f["bytes"], f"build: size of {f['path']}")
        obj = [f["path"] for f in r["files"] if f["format"] == "obj"]
        check(obj and os.fsencode(obj[0]).endswith(b"/out-\xff/lap.obj"), f"build: the path's bytes {obj}")
        check(r["segments"]["traced"] == 22 and r["segments"]["tunnelled"] == 7 and r["segments"]["runs"] == 2,
              f"build: segments {r['segments']}")
        check(r["mesh"]["objects"] > 0 and r["mesh"]["faces"] > 0 and r["mesh"]["vertices"] > 0,
              f"build: mesh {r['mesh']}")
        stages = [s["stage"] for s in r["stages"]]
        for stage in ("Reading the track", "Building the tunnel mesh", "Writing the 3DS file", "Writing the track",
                      "Writing the other formats"):
            check(stage in stages, f"build: no stage {stage!r} in {stages}")
        check(all(s["ms"] >= 0 for s in r["stages"]) and r["totalMs"] >= sum(s["ms"] for s in r["stages"]) - 0.01,
              "build: stage times")
        check_glb(os.path.join(folder, "lap.glb"))
        check_gltf(json.load(open(os.path.join(folder, "Lap.GLTF"))), None, "Lap.GLTF")
        mtl = open(os.path.join(folder, "lap.obj")).read().splitlines()
        check("mtllib lap.mtl" in mtl, "the .obj does not name its .mtl")
        # The validator is given paths it can spell: copies in a folder of
        # plain letters.
        plain = os.path.join(tmp, "plain")
        os.mkdir(plain)
        for name in ("lap.glb", "Lap.GLTF"):
            shutil.copy(os.path.join(folder, name), plain)
        validate(os.path.join(plain, "lap.glb"), os.path.join(plain, "Lap.GLTF"))

    # A BMP texture, smooth walls: each glTF file gets the picture as a PNG
    # of its own beside it, written and listed before it; the .3ds keeps the
    # BMP.
    textured = os.path.join(tmp, "textured")
    os.mkdir(textured)
    shutil.copy(TRACK, os.path.join(textured, "lap.kvtrack"))
    bmp(os.path.join(tmp, "rock.bmp"), 12, 6)
    code, out, err = run("build", "lap.kvtrack", "-o", "lap.3ds", "--smooth", "--texture", "../rock.bmp",
                         "--also", "lap.glb", "--also", "lap.gltf", "--also", "lap.obj", "--json", cwd=textured)
    check(code == 0 and err == b"", f"bmp texture: exit {code}, stderr {err!r}")
    r = report_of(out, "bmp texture")
    if r:
        also = [(f["format"], f["path"]) for f in r["files"] if f["role"] == "also"]
        check(also == [("png", "lap.glb.rock.bmp.png"), ("glb", "lap.glb"), ("png", "lap.gltf.rock.bmp.png"),
                       ("gltf", "lap.gltf"), ("mtl", "lap.mtl"), ("obj", "lap.obj")], f"bmp texture: files {also}")
        for f in r["files"]:
            check(os.path.getsize(os.path.join(textured, f["path"])) == f["bytes"], f"bmp texture: size of {f['path']}")
        for name in ("lap.glb.rock.bmp.png", "lap.gltf.rock.bmp.png"):
            with open(os.path.join(textured, name), "rb") as f:
                head = f.read(24)
            check(head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (12, 6),
                  f"bmp texture: {name} is not the 12 x 6 picture as PNG")
        document = json.load(open(os.path.join(textured, "lap.gltf")))
        check([i["uri"] for i in document.get("images", [])] == ["lap.gltf.rock.bmp.png"],
              f"bmp texture: the images {document.get('images')}")
        check("map_Kd rock.bmp" in open(os.path.join(textured, "lap.mtl")).read().splitlines(),
              "bmp texture: the .mtl does not name the BMP")
        validate(os.path.join(textured, "lap.glb"), os.path.join(textured, "lap.gltf"))

    # Without --json the lines say what was written, the other files too.
    shutil.copy(TRACK, os.path.join(tmp, "words.kvtrack"))
    code, out, err = run("build", "words.kvtrack", "-o", "words.3ds", "--also", "words.obj", cwd=tmp)
    lines = out.decode().splitlines()
    check(code == 0 and err == b"", f"lines: exit {code}, stderr {err!r}")
    for name in ("words.3ds", "words.mtl", "words.obj"):
        size = os.path.getsize(os.path.join(tmp, name))
        check(f"wrote {name} ({size} bytes)" in lines, f"lines: no line for {name} in {lines}")
    check(lines[-1].startswith("took "), f"lines: {lines}")

    # A bad track: exit 1, the reason in the report, nothing on stderr.
    with open(os.path.join(tmp, "bad.kvtrack"), "wb") as f:
        f.write(b"KVRD\x00\x00")
    code, out, err = run("build", "bad.kvtrack", "-o", "bad.3ds", "--also", "bad.glb", "--json", cwd=tmp)
    check(code == 1, f"bad track: exit {code}")
    check(err == b"", f"bad track: stderr {err!r}")
    r = report_of(out, "bad track")
    if r:
        check(r["outcome"] == "invalid-input", f"bad track: outcome {r['outcome']}")
        check("Invalid Track File" in r.get("error", ""), f"bad track: error {r.get('error')!r}")
        check(r["files"] == [], "bad track: files written")
    check(not os.path.exists(os.path.join(tmp, "bad.3ds")) and not os.path.exists(os.path.join(tmp, "bad.glb")),
          "bad track: a file was written")

    # A track without tunnels (the one built above, its flags cleared).
    code, out, err = run("build", "lap.kvtrack", "-o", "again.3ds", "--json", cwd=folder)
    r = report_of(out, "no tunnels")
    check(code == 1 and err == b"", f"no tunnels: exit {code}, stderr {err!r}")
    if r:
        check(r["outcome"] == "no-tunnels" and r.get("error") == "Track does not have any tunnels!",
              f"no tunnels: {r.get('outcome')} {r.get('error')!r}")

    # Usage errors stay on stderr; stdout stays empty.
    shutil.copy(TRACK, os.path.join(tmp, "lap.kvtrack"))
    for args, says in ((["--also", "lap.fbx"], b"--also"), (["--also"], b"--also"),
                       (["--tunnels", "99"], b"--tunnels")):
        code, out, err = run("build", "lap.kvtrack", "-o", "lap.3ds", "--json", *args, cwd=tmp)
        check(code == 2 and out == b"" and says in err, f"usage {args}: exit {code}, stdout {out!r}, stderr {err!r}")

    # A clashing --also is refused before the first write.
    os.symlink("lap.kvtrack", os.path.join(tmp, "link.obj"))
    before = snapshot(tmp)
    for clash, says in ((["--also", "lap.glb", "--also", "./lap.glb"], "another file the build writes"),
                        (["--also", "link.obj"], "is the track")):
        code, out, err = run("build", "lap.kvtrack", "-o", "lap.3ds", "--json", *clash, cwd=tmp)
        r = report_of(out, f"clash {clash}")
        check(code == 1 and err == b"", f"clash {clash}: exit {code}, stderr {err!r}")
        if r:
            check(r["outcome"] == "refused" and says in r.get("error", ""), f"clash {clash}: {r}")
        check(snapshot(tmp) == before, f"clash {clash}: a file was written")

for p in problems:
    print("FAIL:", p)
print(f"{len(problems)} problem(s)")
sys.exit(1 if problems else 0)
