#!/usr/bin/python3
"""A small StatusNotifierItem host for the smoke test, on the session bus it is given.

  sni.py watch            own org.kde.StatusNotifierWatcher and say a host is registered;
                          print each item's service name as it registers
  sni.py get SERVICE P    print property P of the item (IconPixmap: its sizes, each image
                          checked to be the 16 x 16 one enlarged pixel by pixel)
  sni.py activate SERVICE call Activate(0, 0), as a panel does on a left click
  sni.py menu SERVICE L   send "clicked" to the item's menu entry labelled L
  sni.py icon SERVICE N F write the item's N x N icon image to the PNG file F
"""

import struct
import sys
import zlib

import dbus
import dbus.service

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
PROPS = "org.freedesktop.DBus.Properties"

# Qt asks the watcher's introspection data whether a host is there, so the properties
# have to be declared there, not only answered.
WATCHER_XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg direction="out" type="s"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="out" type="v"/>
    </method>
    <method name="GetAll">
      <arg direction="in" type="s"/><arg direction="out" type="a{sv}"/>
    </method>
  </interface>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg direction="in" type="s"/></method>
    <method name="RegisterStatusNotifierHost"><arg direction="in" type="s"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    def _properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self._properties()[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self._properties()

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item may name its object path instead of its service; then the sender is it.
        if service.startswith("/"):
            service = sender
        self.items.append(service)
        print(service, flush=True)
        self.StatusNotifierItemRegistered(service)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER)
    def StatusNotifierHostRegistered(self):
        pass


def watch():
    import dbus.mainloop.glib
    from gi.repository import GLib

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    print("watching", flush=True)
    GLib.MainLoop().run()
    del name, watcher


def item(service):
    return dbus.SessionBus().get_object(service, "/StatusNotifierItem")


def enlarged(small, big, factor):
    """True when big is small with every pixel made a factor x factor block."""
    width = 16 * factor
    for y in range(width):
        for x in range(width):
            s = ((y // factor) * 16 + x // factor) * 4
            b = (y * width + x) * 4
            if big[b:b + 4] != small[s:s + 4]:
                return False
    return True


def icon_sizes(pixmaps):
    images = {int(w): (int(h), bytes(data)) for w, h, data in pixmaps}
    small = images.get(16)
    words = []
    for w in sorted(images):
        h, data = images[w]
        word = str(w) if h == w else f"{w}x{h}"
        if small is None or w % 16 or not enlarged(small[1], data, w // 16):
            word += "(blurred)"
        words.append(word)
    return " ".join(words)


def get(service, name):
    value = item(service).Get(ITEM, name, dbus_interface=PROPS)
    if name in ("IconPixmap", "AttentionIconPixmap"):
        return icon_sizes(value)
    if name == "ToolTip":
        return str(value[2])  # icon name, images, title, description: the title holds the text
    return str(value)


def write_png(path, width, height, argb):
    """An RGBA PNG of the item's ARGB32 image (bytes in network order)."""
    rows = b""
    for y in range(height):
        row = argb[y * width * 4:(y + 1) * width * 4]
        rows += b"\0" + b"".join(row[i + 1:i + 4] + row[i:i + 1] for i in range(0, len(row), 4))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def save_icon(service, size, path):
    pixmaps = item(service).Get(ITEM, "IconPixmap", dbus_interface=PROPS)
    for w, h, data in pixmaps:
        if int(w) == size and int(h) == size:
            write_png(path, size, size, bytes(data))
            return
    raise SystemExit(f"no {size} x {size} image")


def menu_click(service, label):
    obj = item(service)
    path = obj.Get(ITEM, "Menu", dbus_interface=PROPS)
    menu = dbus.SessionBus().get_object(service, path)
    _, layout = menu.GetLayout(0, -1, ["label"], dbus_interface="com.canonical.dbusmenu")

    def find(node):
        ident, props, children = node
        if str(props.get("label", "")) == label:
            return int(ident)
        for child in children:
            found = find(child)
            if found is not None:
                return found
        return None

    ident = find(layout)
    if ident is None:
        raise SystemExit(f"no menu entry {label!r}")
    menu.Event(ident, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
               dbus_interface="com.canonical.dbusmenu")


def main(argv):
    if argv[1:2] == ["watch"]:
        watch()
    elif argv[1:2] == ["get"] and len(argv) == 4:
        print(get(argv[2], argv[3]))
    elif argv[1:2] == ["activate"] and len(argv) == 3:
        item(argv[2]).Activate(0, 0, dbus_interface=ITEM)
    elif argv[1:2] == ["menu"] and len(argv) == 4:
        menu_click(argv[2], argv[3])
    elif argv[1:2] == ["icon"] and len(argv) == 5:
        save_icon(argv[2], int(argv[3]), argv[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
