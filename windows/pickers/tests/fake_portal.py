#!/usr/bin/python3
# A stand-in for xdg-desktop-portal's FileChooser on the session bus of a test. Each OpenFile or
# SaveFile call is recorded and held open until the test answers it through the control interface
# org.zarodownload.FakePortal: Answer(uri) answers the oldest open request with that file URI, or
# as cancelled when the URI is empty.
import json

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, int)):
        return int(value)
    if isinstance(value, str):
        return str(value)
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return str(value)


class Request(dbus.service.Object):
    @dbus.service.signal('org.freedesktop.portal.Request', signature='ua{sv}')
    def Response(self, response, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, '/org/freedesktop/portal/desktop')
        self.open = []
        self.calls = []

    def start(self, method, title, options, sender):
        token = str(options.get('handle_token', 'request'))
        path = '/org/freedesktop/portal/desktop/request/%s/%s' % (sender[1:].replace('.', '_'), token)
        self.open.append(Request(bus, path))
        recorded = plain(options)
        if 'current_folder' in recorded:
            recorded['current_folder'] = bytes(recorded['current_folder']).rstrip(b'\0').decode()
        self.calls.append({'method': method, 'title': str(title), 'options': recorded})
        return dbus.ObjectPath(path)

    @dbus.service.method('org.freedesktop.portal.FileChooser', in_signature='ssa{sv}', out_signature='o',
                         sender_keyword='sender')
    def OpenFile(self, parent, title, options, sender=None):
        return self.start('OpenFile', title, options, sender)

    @dbus.service.method('org.freedesktop.portal.FileChooser', in_signature='ssa{sv}', out_signature='o',
                         sender_keyword='sender')
    def SaveFile(self, parent, title, options, sender=None):
        return self.start('SaveFile', title, options, sender)

    @dbus.service.method('org.zarodownload.FakePortal', in_signature='', out_signature='s')
    def Calls(self):
        return json.dumps(self.calls)

    @dbus.service.method('org.zarodownload.FakePortal', in_signature='', out_signature='u')
    def OpenCount(self):
        return len(self.open)

    @dbus.service.method('org.zarodownload.FakePortal', in_signature='s', out_signature='b')
    def Answer(self, uri):
        if not self.open:
            return False
        request = self.open.pop(0)
        if uri:
            request.Response(dbus.UInt32(0), dbus.Dictionary({'uris': dbus.Array([uri], signature='s')}, signature='sv'))
        else:
            request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature='sv'))
        request.remove_from_connection()
        return True


portal = Portal()
name = dbus.service.BusName('org.freedesktop.portal.Desktop', bus)
print('ready', flush=True)
GLib.MainLoop().run()
