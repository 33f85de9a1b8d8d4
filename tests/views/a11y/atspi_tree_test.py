"""The real program's window as a screen reader meets it over AT-SPI.

Run inside a private session bus (dbus-run-session) on an X display: starts the
accessibility bus and the program in a temporary HOME, walks the window's tree on
three pages, and fails when a button, switch, combo box or text field has no name,
or when pressing a button through its accessibility action does nothing.
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON: "button",
    pyatspi.ROLE_TOGGLE_BUTTON: "toggle button",
    pyatspi.ROLE_CHECK_BOX: "switch",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_TEXT: "text field",
    pyatspi.ROLE_ENTRY: "text field",
    pyatspi.ROLE_PASSWORD_TEXT: "text field",
}


def wait_for(what, condition, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            result = condition()
        except Exception:  # the tree changes under our feet while pages load
            result = None
        if result:
            return result
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def start_accessibility_bus():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def bus_answers():
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    wait_for("the accessibility bus", bus_answers)
    return launcher


def private_home(root):
    ssh = os.path.join(root, ".ssh")
    os.makedirs(ssh, mode=0o700)
    with open(os.path.join(ssh, "config"), "w") as config:
        config.write("Host devbox\n    HostName 127.0.0.1\n\nHost staging\n    HostName staging.example.net\n")
    os.chmod(os.path.join(ssh, "config"), 0o600)
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ)
    env.update({
        "HOME": root,
        "XDG_CONFIG_HOME": os.path.join(root, ".config"),
        "XDG_CACHE_HOME": os.path.join(root, ".cache"),
        "XDG_STATE_HOME": os.path.join(root, ".local/state"),
        "XDG_DATA_HOME": os.path.join(root, ".local/share"),
        "XDG_RUNTIME_DIR": runtime,
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
    })
    env.pop("WAYLAND_DISPLAY", None)
    return env


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name.lower() == name:
            return app
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_VISIBLE) and states.contains(pyatspi.STATE_SHOWING)


def controls(app, timeout=10.0):
    """The showing controls of one whole walk; a walk that meets an object the program has
    just destroyed (a panel closing, a page unloading) starts again until the tree holds still."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return [node for node in walk(app) if node.getRole() in CONTROL_ROLES and showing(node)]
        except GLib.GError:
            if time.monotonic() >= deadline:
                raise
            time.sleep(0.1)


def button_named(app, name):
    for node in controls(app):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            return node
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        raise AssertionError("%r offers no Press action, only %s" % (node.name, names))
    action.doAction(names.index("Press"))


def scroll_down(program):
    """Turns the mouse wheel over the program's window, as a person scrolls a long page."""
    windows = wait_for("the window", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--classname", os.path.basename(program)],
        capture_output=True, text=True).stdout.split())
    subprocess.run(["xdotool", "mousemove", "--window", windows[0], "360", "400",
                    "click", "--repeat", "20", "--delay", "20", "5"], check=True)


def check_page(app, page, expected, failures):
    found = controls(app)
    for node in found:
        if not node.name.strip():
            failures.append("%s: a %s without a name (description %r)"
                            % (page, CONTROL_ROLES[node.getRole()], node.description))
    names = {(node.getRole(), node.name) for node in found}
    for role, name in expected:
        if (role, name) not in names:
            failures.append("%s: no %s named %r among %s" % (page, CONTROL_ROLES[role], name,
                                                             sorted(n for _, n in names)))
    print("%s: %d controls, all named: %s" % (page, len(found), sorted(n for _, n in names)))


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="ferrywick-a11y-") as home:
        launcher = start_accessibility_bus()
        app_process = subprocess.Popen([program], env=private_home(home))
        try:
            app = wait_for("Ferrywick on the accessibility bus", lambda: find_application("ferrywick"))
            wait_for("the Paste page", lambda: button_named(app, "Turn paste mode on"))
            check_page(app, "Paste", [
                (pyatspi.ROLE_PUSH_BUTTON, "Paste"),
                (pyatspi.ROLE_PUSH_BUTTON, "Hosts"),
                (pyatspi.ROLE_PUSH_BUTTON, "Feedback"),
                (pyatspi.ROLE_PUSH_BUTTON, "Settings"),
                (pyatspi.ROLE_PUSH_BUTTON, "Turn paste mode on"),
                (pyatspi.ROLE_PUSH_BUTTON, "Choose SSH host"),
            ], failures)

            # Pressed through its accessibility action, the sidebar button changes the page.
            press(button_named(app, "Hosts"))
            wait_for("the Hosts page after pressing Hosts", lambda: button_named(app, "Add New"))
            check_page(app, "Hosts", [
                (pyatspi.ROLE_PUSH_BUTTON, "devbox"),
                (pyatspi.ROLE_PUSH_BUTTON, "Edit host devbox"),
                (pyatspi.ROLE_PUSH_BUTTON, "Reload"),
                (pyatspi.ROLE_PUSH_BUTTON, "Open SSH Config"),
            ], failures)

            press(button_named(app, "Edit host devbox"))
            # The panel slides in: its own buttons show one after the other.
            wait_for("the host editor", lambda: button_named(app, "Delete") and button_named(app, "Close"))
            check_page(app, "Host editor", [
                (pyatspi.ROLE_PUSH_BUTTON, "Close"),
                (pyatspi.ROLE_PUSH_BUTTON, "Save"),
            ], failures)
            press(button_named(app, "Close"))
            wait_for("the editor to close", lambda: button_named(app, "Delete") is None)

            press(button_named(app, "Settings"))
            wait_for("the Settings page", lambda: button_named(app, "Check for Updates"))
            check_page(app, "Settings", [
                (pyatspi.ROLE_CHECK_BOX, "Launch at login"),
                (pyatspi.ROLE_CHECK_BOX, "Also upload screenshots saved to a folder"),
                (pyatspi.ROLE_TEXT, "Screenshot folder"),
                (pyatspi.ROLE_PUSH_BUTTON, "Choose screenshot folder"),
                (pyatspi.ROLE_COMBO_BOX, "Delete remote images automatically after"),
            ], failures)

            # The new switch answers a screen reader's Press like a click.
            folder_switch = next(node for node in controls(app)
                                 if node.getRole() == pyatspi.ROLE_CHECK_BOX
                                 and node.name == "Also upload screenshots saved to a folder")
            press(folder_switch)
            wait_for("the folder switch to turn on",
                     lambda: folder_switch.getState().contains(pyatspi.STATE_CHECKED))

            # The connection card is further down the page.
            scroll_down(program)
            wait_for("the connection card", lambda: button_named(app, "Test"))
            check_page(app, "Settings, scrolled down", [
                # Qt 6.4 reads a button-based control as a button whatever role it asks for.
                (pyatspi.ROLE_PUSH_BUTTON, "Current SSH target"),
                (pyatspi.ROLE_PUSH_BUTTON, "Test"),
            ], failures)
        finally:
            app_process.terminate()
            try:
                app_process.wait(10)
            except subprocess.TimeoutExpired:
                app_process.kill()
            launcher.terminate()
            launcher.wait(10)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
