"""halvex-monitor.exe of the Windows build under Wine, through the test loader
stand-in and the Windows simulated runtime, each output read on the Linux side
by a consumer this project did not write: Python's json and csv, liblo's
Python binding for OSC, urllib for the web view; and the ZIP package unpacked
into an empty directory, its monitor run from another one, and a host built
as MSVC builds one linked against its Halvex.lib.

The build passes what it built in the environment: HALVEX_WINE_RUNNER (the
build's run-under-wine), HALVEX_MONITOR (the build tree's monitor),
HALVEX_SCENES_DIR, HALVEX_CPACK_CONFIG (the build's CPackConfig.cmake),
HALVEX_CPACK and HALVEX_LOADER_STANDIN (the stand-in openvr_api.dll)."""

import csv
import fcntl
import json
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import threading
import time
import urllib.request
import zipfile

import liblo
import pytest

RUNNER = os.environ["HALVEX_WINE_RUNNER"]
MONITOR = os.environ["HALVEX_MONITOR"]
SCENES = pathlib.Path(os.environ["HALVEX_SCENES_DIR"])
MINIMAL = str(SCENES / "minimal.json")
# A generous bound for a loaded machine; a run that hangs fails rather than waits.
TIMEOUT = 240

# The minimal scene: static devices, one trigger press at time 0.
RIGHT_HAND = (3, 0.25, 1.0, -0.5)
TRACKER = (5, 1.0, 1.25, 0.5)


def run(*args, cwd=None, monitor=MONITOR, wine_path=None):
    """The monitor's exit status, standard output and standard error. With
    `wine_path`, that is the program's PATH in place of the runner's (which
    holds the loader stand-in): "" for none at all."""
    env = dict(os.environ)
    env.pop("HALVEX_SIM_SCENE", None)
    if wine_path is not None:
        env["HALVEX_WINE_PATH"] = wine_path
    done = subprocess.run([RUNNER, monitor, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=TIMEOUT)
    return done.returncode, done.stdout, done.stderr


def json_frames(stdout):
    return [json.loads(line) for line in stdout.splitlines() if line.strip()]


def test_plain_lines_carry_the_scene(tmp_path):
    status, out, err = run("--plain", "--frames", "3", "--scene", MINIMAL, cwd=tmp_path)
    assert status == 0, err
    lines = out.splitlines()
    assert lines[0].startswith("connect library=") and "status=VRInitError_None" in lines[0]
    assert [line.split()[1] for line in lines if line.startswith("frame ")] == ["1", "2", "3"]
    index, x, y, z = RIGHT_HAND
    right = [line for line in lines if line.startswith("controller 1 hand=right")]
    assert right == [f"controller 1 hand=right index={index} x={x:g} y={y:g} z={z:g} "
                     "qw=1 qx=0 qy=0 qz=0"]


def test_json_lines_are_the_frames():
    status, out, err = run("--json", "--frames", "3", "--scene", MINIMAL)
    assert status == 0, err
    frames = json_frames(out)
    assert [frame["frame"] for frame in frames] == [1, 2, 3]
    index, x, y, z = RIGHT_HAND
    for frame in frames:
        assert frame["connected"] is True
        assert (frame["right"]["index"], frame["right"]["x"], frame["right"]["y"],
                frame["right"]["z"]) == (index, x, y, z)
        assert frame["trackers"]["count"] == 1
    assert frames[0]["trigger"] == [{"x": x, "y": y, "z": z}]


def test_csv_rows_hold_every_device_shown(tmp_path):
    status, _, err = run("--plain", "--frames", "2", "--scene", MINIMAL, "--csv", "poses.csv",
                         cwd=tmp_path)
    assert status == 0, err
    with open(tmp_path / "poses.csv", newline="") as file:
        rows = list(csv.reader(file))
    assert rows[0] == ["time", "device", "x", "y", "z", "qw", "qx", "qy", "qz"]
    # The clocks at start and end, Windows' monotonic one by its name.
    assert rows[1][0].startswith("# start utc=") and "clock=QueryPerformanceCounter" in rows[1][0]
    assert rows[-1][0].startswith("# end utc=")
    by_device = {}
    for row in rows[1:]:
        if row[0].startswith("#"):
            continue
        by_device.setdefault(int(row[1]), []).append([float(value) for value in row[2:5]])
    assert sorted(by_device) == [RIGHT_HAND[0], TRACKER[0]]
    assert by_device[TRACKER[0]] == [list(TRACKER[1:])] * 2


def test_a_recording_replays_as_it_was_recorded(tmp_path):
    status, recorded, err = run("--json", "--frames", "4", "--record", "session.json",
                                cwd=tmp_path)
    assert status == 0, err
    assert (tmp_path / "session.json").is_file() and (tmp_path / "session.csv").is_file()
    assert not [name for name in os.listdir(tmp_path) if ".tmp-" in name]
    status, replayed, err = run("--json", "--frames", "1", "--scene", "session.json",
                                cwd=tmp_path)
    assert status == 0, err
    first, again = json_frames(recorded)[0], json_frames(replayed)[0]
    assert again["trackers"]["count"] == first["trackers"]["count"]
    for hand in ("left", "right"):
        for axis in ("x", "y", "z"):
            assert again[hand][axis] == pytest.approx(first[hand][axis], abs=1e-5)


def test_osc_bundles_reach_a_linux_receiver():
    server = liblo.Server(None, liblo.UDP)  # on a port the system picks
    port = server.port
    frames, tags = [], []
    server.add_method("/halvex/frame", None, lambda path, args: frames.append(args[0]))
    server.add_bundle_handlers(lambda tag, data: tags.append(tag), lambda data: None)
    stop = threading.Event()

    def receive():
        while not stop.is_set():
            server.recv(50)

    receiver = threading.Thread(target=receive)
    receiver.start()
    try:
        status, _, err = run("--json", "--frames", "5", "--rate", "20", "--scene", MINIMAL,
                             "--osc", f"127.0.0.1:{port}")
        deadline = time.monotonic() + 10
        while len(frames) < 5 and time.monotonic() < deadline:
            time.sleep(0.05)
    finally:
        stop.set()
        receiver.join()
        server.free()
    assert status == 0, err
    assert frames == [1, 2, 3, 4, 5]
    # Time tags in NTP time (liblo's, seconds since 1900), of now: all 64 bits arrived.
    assert len(tags) >= 5
    for tag in tags:
        assert abs(tag - liblo.time()) < 120


def test_the_web_view_streams_frames_to_a_linux_client(tmp_path):
    env = dict(os.environ)
    env.pop("HALVEX_SIM_SCENE", None)
    out_path = tmp_path / "out"
    with open(out_path, "w") as out, open(tmp_path / "err", "w") as err:
        monitor = subprocess.Popen([RUNNER, MONITOR, "--plain", "--web", "127.0.0.1:0", "--rate",
                                    "20", "--frames", "100", "--scene", MINIMAL],
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env)
    try:
        url = ""
        deadline = time.monotonic() + TIMEOUT
        while not url and time.monotonic() < deadline and monitor.poll() is None:
            for line in out_path.read_text().splitlines():
                if line.startswith("connect ") and " web=" in line:
                    url = line.split(" web=")[1].split()[0]
            time.sleep(0.05)
        assert url, (tmp_path / "err").read_text()
        events = []
        named = set()
        name = "message"
        with urllib.request.urlopen(url + "frames", timeout=TIMEOUT) as stream:
            for raw in stream:
                line = raw.decode().rstrip("\r\n")
                if not line:
                    name = "message"
                elif line.startswith("event: "):
                    name = line[len("event: "):]
                elif line.startswith("data: ") and name in ("message", "end"):
                    events.append(json.loads(line[len("data: "):]))
                elif line.startswith("data: "):
                    named.add(name)
    finally:
        status = monitor.wait(timeout=TIMEOUT)
    assert status == 0
    assert events[-1] == {"end": True}
    numbers = [event["frame"] for event in events[:-1]]
    assert numbers == list(range(numbers[0], 101))
    assert events[0]["right"]["index"] == RIGHT_HAND[0]
    assert named == {"devices"}


# A stop must end the run within 1 s; this leaves room for a loaded machine.
STOP_BOUND = 5
F_SETPIPE_SZ = 1031  # Linux's fcntl, from <fcntl.h>


def writing_to_pipe(pid, inode):
    """Whether a thread of process `pid` waits in write() to the pipe `inode`
    (Linux's /proc: the system call a thread is in, and where its file goes)."""
    for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
        try:
            fields = (task / "syscall").read_text().split()
            if fields and fields[0] == "1":  # write, on x86_64
                if os.readlink(f"/proc/{pid}/fd/{int(fields[1], 16)}") == f"pipe:[{inode}]":
                    return True
        except (OSError, ValueError):
            continue  # the thread has ended, or left the call meanwhile
    return False


def client_in_flight(port, target):
    """A client that sends its request and reads nothing: it waits, peeking, for
    the answer's first byte, so the answer is in flight when this returns."""
    client = socket.socket()
    client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)  # fills soon
    client.settimeout(TIMEOUT)
    client.connect(("127.0.0.1", port))
    client.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
    assert client.recv(1, socket.MSG_PEEK), target
    return client


def closed_by_peer(client):
    """Reads what is left; true once the connection ends (closed or reset)."""
    client.settimeout(TIMEOUT)
    try:
        while client.recv(65536):
            pass
    except ConnectionResetError:
        pass
    except socket.timeout:
        return False
    return True


# Ctrl-C (Wine turns SIGINT into the console's CTRL_C_EVENT) with answers in
# flight to clients that read nothing, streams among them, and standard output
# a pipe nobody reads: the monitor exits at once, every connection closed.
@pytest.mark.parametrize("answers, streams, stdout_read", [
    (1, 0, True),
    (12, 8, True),
    (0, 0, False),
    (12, 8, False),
], ids=["an answer in flight", "20 clients, 8 of them streams", "stdout a full pipe",
        "clients and a full pipe"])
def test_a_stop_ends_the_run_at_once(tmp_path, answers, streams, stdout_read):
    env = dict(os.environ)
    env.pop("HALVEX_SIM_SCENE", None)
    reading, writing = os.pipe()
    fcntl.fcntl(writing, F_SETPIPE_SZ, 4096)  # a page: full after a few frames
    with open(tmp_path / "err", "w") as err:
        monitor = subprocess.Popen([RUNNER, MONITOR, "--plain", "--web", "127.0.0.1:0", "--rate",
                                    "20", "--scene", MINIMAL],
                                   stdin=subprocess.DEVNULL, stdout=writing, stderr=err, env=env)
    os.close(writing)
    out = os.fdopen(reading, "rb")
    drain = threading.Thread(target=lambda: [None for _ in iter(lambda: out.read(65536), b"")])
    clients = []
    try:
        url = ""
        while not url:
            line = out.readline().decode()
            assert line, (tmp_path / "err").read_text()
            if line.startswith("connect ") and " web=" in line:
                url = line.split(" web=")[1].split()[0]
        port = int(url.rsplit(":", 1)[1].strip("/"))
        if stdout_read:
            drain.start()
        clients += [client_in_flight(port, "/build/three.module.js") for _ in range(answers)]
        clients += [client_in_flight(port, "/frames") for _ in range(streams)]
        if not stdout_read:
            inode = os.fstat(reading).st_ino
            deadline = time.monotonic() + TIMEOUT
            while not writing_to_pipe(monitor.pid, inode):
                assert time.monotonic() < deadline and monitor.poll() is None
                time.sleep(0.02)
        stopped = time.monotonic()
        monitor.send_signal(signal.SIGINT)
        status = monitor.wait(timeout=TIMEOUT)
        took = time.monotonic() - stopped
    finally:
        if monitor.poll() is None:
            monitor.kill()
            monitor.wait()
        if drain.is_alive():
            drain.join()  # the pipe's end, now that the monitor is gone
        out.close()
    assert status == 0, (tmp_path / "err").read_text()
    print(f"exited {took:.2f} s after the stop")  # shown with -s, and on a failure
    assert took < STOP_BOUND, f"exited {took:.2f} s after the stop"
    assert all(closed_by_peer(client) for client in clients)
    for client in clients:
        client.close()


def test_list_names_every_device():
    status, out, err = run("--list", "--scene", MINIMAL)
    assert status == 0, err
    indices = [line.split()[0] for line in out.splitlines()]
    assert indices == ["index=0", "index=3", "index=5"]
    assert "role=right_hand" in out.splitlines()[1]


def test_print_env_is_powershell_by_default(tmp_path):
    status, out, err = run("--print-env", "--scene", MINIMAL)
    assert status == 0, err
    names = [line.split(" = ")[0] for line in out.splitlines()]
    assert names == ["$env:VR_OVERRIDE", "$env:VR_CONFIG_PATH", "$env:VR_LOG_PATH",
                     "$env:VR_PATHREG_OVERRIDE", "$env:HALVEX_LIBRARY", "$env:HALVEX_SIM_SCENE",
                     "$env:HALVEX_SIM_REMOTE"]
    status, out, err = run("--print-env=cmd")
    assert status == 0, err
    assert all(line.startswith('set "') and line.endswith('"') for line in out.splitlines())


def run_bytes(*args):
    """The monitor's exit status, standard output as bytes, standard error."""
    env = dict(os.environ)
    env.pop("HALVEX_SIM_SCENE", None)
    done = subprocess.run([RUNNER, MONITOR, *args], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace")


@pytest.mark.parametrize("shell, line_end", [("sh", b"\n"), ("cmd", b"\r\n"),
                                               ("powershell", b"\r\n")])
def test_print_env_ends_lines_as_each_shell_reads_them(shell, line_end):
    status, out, err = run_bytes(f"--print-env={shell}", "--scene", MINIMAL)
    assert status == 0, err
    lines = out.split(b"\n")
    assert lines[-1] == b"" and len(lines) > 5, out
    # sh keeps a CR as part of the value: none at all for it, one before each LF otherwise.
    assert out.count(b"\r") == (0 if shell == "sh" else len(lines) - 1), out
    assert all(line.endswith(line_end.rstrip(b"\n")) for line in lines[:-1]), out


def test_print_env_reuses_one_directory():
    configs = []
    for _ in range(2):
        status, out, err = run("--print-env=cmd")
        assert status == 0, err
        (config,) = [line for line in out.splitlines() if line.startswith('set "VR_CONFIG_PATH=')]
        configs.append(config)
    assert configs[0] == configs[1]
    assert configs[0].endswith('\\halvex-env\\config"'), configs[0]


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    """The ZIP, made by cpack and unpacked by zipfile into an empty directory."""
    scratch = tmp_path_factory.mktemp("package")
    packages = scratch / "cpack"
    subprocess.run([os.environ["HALVEX_CPACK"], "-G", "ZIP", "--config",
                    os.environ["HALVEX_CPACK_CONFIG"], "-B", str(packages)],
                   check=True, capture_output=True, timeout=TIMEOUT)
    (archive,) = packages.glob("halvex-*-win64.zip")
    unpacked = scratch / "unpacked"
    unpacked.mkdir()
    with zipfile.ZipFile(archive) as zipped:
        zipped.extractall(unpacked)
    (top,) = unpacked.iterdir()
    return top


def test_the_zip_holds_the_kit(package):
    for part in ("bin/Halvex.dll", "bin/halvex-monitor.exe", "lib/libHalvex.dll.a",
                 "lib/Halvex.lib", "lib/cmake/Halvex/HalvexConfig.cmake", "include/halvex.h",
                 "lib/halvex/simulated-runtime/bin/vrclient_x64.dll",
                 "lib/halvex/simulated-runtime/bin/libsimvr.dll", "share/halvex/scenes/default.json",
                 "share/halvex/examples/csharp/Halvex.cs", "share/halvex/matlab/halvex_mex.c",
                 "doc/docs/windows.md", "LICENSE", "README.txt",
                 "licenses/halvex-and-three.js.txt", "licenses/oscpack.txt",
                 "licenses/nlohmann-json.txt"):
        assert (package / part).is_file(), part
    assert list((package / "share/halvex/python").glob("halvex-*.whl"))
    assert not (package / "bin/openvr_api.dll").exists()  # the official loader is the user's to add


# What the Windows binaries carry compiled in: the notice of each in licenses/,
# the words that make it that notice, and bytes each binary that carries it
# holds from it (source paths, C++ type names, page text). The binaries are
# named as in the package.
EXE, DLL, SIMVR_DLL = ("bin/halvex-monitor.exe", "bin/Halvex.dll",
                       "lib/halvex/simulated-runtime/bin/libsimvr.dll")
COMPILED_IN = [
    # (notice, words in it, binaries, bytes in each of them)
    ("halvex-and-three.js.txt", ["three.js authors", "Niels Lohmann", "License: BSL-1.0"],
     [EXE], b"OrbitControls"),
    ("nlohmann-json.txt", ["Niels Lohmann"], [EXE, SIMVR_DLL], b"nlohmann"),
    ("boost.txt", ["Boost Software License - Version 1.0"], [EXE, SIMVR_DLL], b"5boost4asio"),
    ("oscpack.txt", ["Ross Bencina"], [EXE], b"3osc"),
    ("mingw-w64-runtime-and-winpthreads.txt",
     ["mingw-w64-libraries/winpthreads/*", "Lockless Inc.", "Files: mingw-w64-crt/"],
     [EXE, DLL, SIMVR_DLL], b"winpthreads/src"),
    ("gcc-runtime-libraries.txt", ["GCC RUNTIME LIBRARY EXCEPTION"], [EXE, DLL, SIMVR_DLL],
     b"St9exception"),
]


@pytest.mark.parametrize("notice,words,binaries,compiled", COMPILED_IN,
                         ids=[row[0] for row in COMPILED_IN])
def test_the_zip_carries_the_notice_of_what_is_compiled_in(package, notice, words, binaries,
                                                           compiled):
    text = (package / "licenses" / notice).read_text(encoding="utf-8", errors="replace")
    for word in words:
        assert word in text, (notice, word)
    for binary in binaries:
        data = (package / binary).read_bytes()
        assert compiled in data, (binary, compiled)


def test_the_zip_runs_from_another_directory(package, tmp_path):
    # Where the user puts the official loader: beside the monitor.
    shutil.copy(os.environ["HALVEX_LOADER_STANDIN"], package / "bin/openvr_api.dll")
    monitor = str(package / "bin/halvex-monitor.exe")
    status, out, err = run("--json", "--frames", "2", "--scene",
                           str(package / "share/halvex/scenes/minimal.json"), cwd=tmp_path,
                           monitor=monitor)
    assert status == 0, err
    assert [frame["frame"] for frame in json_frames(out)] == [1, 2]
    status, out, err = run("--print-env", cwd=tmp_path, monitor=monitor)
    assert status == 0, err
    assert "simulated-runtime'" in out.splitlines()[0] and "Halvex.dll'" in out
    assert list(tmp_path.iterdir()) == []
    # The paths the monitor builds are Windows paths throughout: one separator.
    status, out, err = run("--plain", "--frames", "1", cwd=tmp_path, monitor=monitor)
    assert status == 0, err
    library = out.splitlines()[0].split("library=")[1].split()[0]
    assert library.endswith("\\bin\\Halvex.dll") and "/" not in library, library


def windows_path(path):
    """A path of this machine as Wine shows it to the program."""
    return "Z:" + str(path).replace("/", "\\")


@pytest.fixture(scope="module")
def kit_without_loader(package, tmp_path_factory):
    """The unpacked kit as a user has it before adding the official loader."""
    kit = tmp_path_factory.mktemp("no-loader") / "halvex"
    shutil.copytree(package, kit, ignore=shutil.ignore_patterns("openvr_api.dll"))
    return kit


# Nothing of a run needs the loader here, so the monitor starts without it.
@pytest.mark.parametrize("args, first_line", [
    (["--help"], "Usage: halvex-monitor [OPTION]..."),
    (["--version"], "halvex-monitor (Halvex) "),
    (["--print-env"], "$env:VR_OVERRIDE = '"),
    (["--print-env=cmd", "--runtime", "system"], 'set "HALVEX_LIBRARY='),
], ids=["--help", "--version", "--print-env", "--print-env=cmd of the system runtime"])
def test_the_monitor_starts_without_the_loader(kit_without_loader, tmp_path, args, first_line):
    status, out, err = run(*args, cwd=tmp_path, monitor=str(kit_without_loader /
                                                            "bin/halvex-monitor.exe"),
                           wine_path="")
    assert status == 0, err
    assert out.splitlines()[0].startswith(first_line), out
    if "--print-env" in args[0]:
        assert windows_path(kit_without_loader / "bin/Halvex.dll") in out
        assert "/" not in out, out  # Windows paths throughout


# A run needs the loader: without it, or with a file that is none, it says in
# one line what is missing, where to get it and where to put it, and starts
# nothing (no connect line, no recording).
@pytest.mark.parametrize("loader, args, says", [
    (None, ["--plain", "--frames", "1", "--csv", "poses.csv"],
     "no openvr_api.dll (the OpenVR loader) in reach: copy bin\\win64\\openvr_api.dll of the "
     "OpenVR SDK"),
    (None, ["--list", "--runtime", "system"], "no openvr_api.dll (the OpenVR loader) in reach"),
    (b"MZ but nothing after it", ["--json", "--frames", "1"],
     "cannot load openvr_api.dll: "),
    ("lib/halvex/simulated-runtime/bin/libsimvr.dll", ["--json", "--frames", "1"],
     "openvr_api.dll is not the OpenVR loader (no VR_GetGenericInterface)"),
], ids=["no loader", "no loader, --list", "a file that is no DLL", "a DLL that is not the loader"])
def test_a_run_without_the_loader_says_where_to_get_it(package, tmp_path, loader, args, says):
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for name in ("halvex-monitor.exe", "Halvex.dll"):
        shutil.copy(package / "bin" / name, bin_dir)
    if isinstance(loader, bytes):
        (bin_dir / "openvr_api.dll").write_bytes(loader)
    elif loader:
        shutil.copy(package / loader, bin_dir / "openvr_api.dll")
    work = tmp_path / "work"
    work.mkdir()
    status, out, err = run(*args, cwd=work, monitor=str(bin_dir / "halvex-monitor.exe"),
                           wine_path="")
    assert status == 3, err  # kBadLibrary
    assert out == "" and list(work.iterdir()) == []
    # Wine's own client may add a line of its own when its server is going
    # down meanwhile ("wine client error:..."): not the monitor's.
    lines = [line for line in err.splitlines() if not line.startswith("wine client error:")]
    assert len(lines) == 1 and lines[0].startswith("halvex-monitor: "), err
    assert says in lines[0]
    if "is not the OpenVR loader" not in says:
        assert lines[0].endswith(f"into {windows_path(bin_dir)}, beside halvex-monitor.exe and "
                                 "Halvex.dll"), err


def llvm_tool(name):
    """clang-cl or lld-link, unversioned or of any LLVM version; None without one."""
    found = shutil.which(name)
    versioned = sorted(pathlib.Path("/usr/bin").glob(name + "-[0-9]*"))
    return found or (str(versioned[-1]) if versioned else None)


def test_an_msvc_style_consumer_links_halvex_lib(package, tmp_path):
    clang_cl, lld_link = llvm_tool("clang-cl"), llvm_tool("lld-link")
    if not clang_cl or not lld_link:
        pytest.skip("no clang-cl or lld-link (clang-tools and lld, scripts/install-deps)")
    source = pathlib.Path(__file__).with_name("msvc_consumer.c")
    subprocess.run([clang_cl, "/nologo", "/c", "/O2", "/GS-", "/clang:-ffreestanding",
                    "/I" + str(package / "include"), "/Fo" + str(tmp_path / "c.obj"),
                    "--", str(source)],  # "--": a path such as /work/... is no option
                   check=True, timeout=TIMEOUT)
    # ExitProcess from KERNEL32.dll: mingw-w64's import library, which lld-link reads too.
    subprocess.run([lld_link, "/nologo", str(tmp_path / "c.obj"), str(package / "lib/Halvex.lib"),
                    "/usr/x86_64-w64-mingw32/lib/libkernel32.a", "/entry:start",
                    "/subsystem:console", "/nodefaultlib", "/out:" + str(tmp_path / "host.exe")],
                   check=True, timeout=TIMEOUT)
    for dll in (package / "bin/Halvex.dll", os.environ["HALVEX_LOADER_STANDIN"]):
        shutil.copy(dll, tmp_path)
    # Paths of this machine as Wine shows them to the program.
    env = dict(os.environ, VR_OVERRIDE="Z:" + str(package / "lib/halvex/simulated-runtime"),
               HALVEX_SIM_SCENE="Z:" + MINIMAL)
    done = subprocess.run([RUNNER, str(tmp_path / "host.exe")], env=env, cwd=tmp_path,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    assert done.returncode == 0, done
