#!/usr/bin/env python3
"""Gathers the pictures of the built-in icon sets from the icon themes Debian ships.

Writes ui/icons/pictures/sets/<set>/<size>/<file> (the program embeds that folder at build time):
  metro    our own one-colour drawings (ui/icons/pictures/set), recoloured whole
  adwaita  adwaita-icon-theme: symbolic SVG, colour PNG
  breeze   breeze-icon-theme: symbolic and colour SVG, one colour PNG
  luna     tango-icon-theme (gnome-icon-theme where Tango has no such icon), colour PNG
  aero     oxygen-icon-theme, colour PNG
  aqua     elementary-xfce-icon-theme, colour PNG
Run it again after the themes or the lists below change; it needs rsvg-convert and convert.
"""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.dirname(HERE)
OWN = os.path.join(ICONS, 'pictures', 'set')
OUT = os.path.join(ICONS, 'pictures', 'sets')
THEMES = '/usr/share/icons'

# Each catalogue id and the desktop icon names that show it, the best first.
NAMES = {
    'tb-add-url': ['insert-link', 'list-add'],
    'tb-add-torrent': ['document-open', 'list-add'],
    'tb-resume': ['media-playback-start'],
    'tb-stop': ['media-playback-stop'],
    'tb-stop-all': ['process-stop'],
    'tb-delete': ['edit-delete', 'user-trash'],
    'tb-delete-completed': ['edit-clear', 'edit-clear-all'],
    'tb-options': ['preferences-system', 'configure'],
    'tb-scheduler': ['appointment-new', 'alarm', 'x-office-calendar'],
    'tb-start-queue': ['media-skip-forward', 'media-seek-forward'],
    'tb-stop-queue': ['media-eject', 'media-playback-stop'],
    'cat-all': ['folder-remote', 'folder'],
    'cat-compressed': ['package-x-generic', 'application-x-archive'],
    'cat-documents': ['x-office-document', 'text-x-generic'],
    'cat-music': ['audio-x-generic', 'folder-music'],
    'cat-programs': ['application-x-executable', 'applications-other'],
    'cat-video': ['video-x-generic', 'folder-videos'],
    'cat-torrents': ['network-workgroup', 'folder-remote'],
    'cat-unfinished': ['folder-download', 'folder-downloads', 'document-save'],
    'cat-finished': ['folder-saved-search', 'folder'],
    'cat-queues': ['view-list', 'view-list-text', 'view-list-details', 'format-list-unordered', 'format-justify-fill', 'playlist', 'x-office-spreadsheet'],
    'cat-folder': ['folder'],
    'cat-folder-open': ['folder-open'],
    'misc-emblem-ok': ['emblem-default', 'emblem-ok', 'dialog-ok-apply', 'dialog-ok', 'checkmark'],
    'misc-up': ['go-up'],
    'misc-down': ['go-down'],
    'misc-remove': ['list-remove'],
    'ft-generic': ['unknown', 'text-x-generic-template', 'text-x-generic'],
    'ft-archive': ['application-x-archive', 'package-x-generic'],
    'ft-audio': ['audio-x-generic'],
    'ft-video': ['video-x-generic'],
    'ft-image': ['image-x-generic'],
    'ft-document': ['x-office-document'],
    'ft-pdf': ['application-pdf', 'x-office-document'],
    'ft-spreadsheet': ['x-office-spreadsheet'],
    'ft-presentation': ['x-office-presentation'],
    'ft-text': ['text-x-generic'],
    'ft-code': ['text-html', 'text-x-script'],
    'ft-executable': ['application-x-executable'],
    'ft-disk-image': ['media-optical', 'drive-optical'],
    'ft-font': ['font-x-generic', 'application-x-font-ttf', 'preferences-desktop-font'],
    'ft-torrent': ['application-x-bittorrent', 'network-workgroup'],
    'st-complete': ['emblem-default', 'emblem-ok', 'dialog-ok-apply', 'dialog-ok', 'checkmark'],
    'st-downloading': ['go-down', 'emblem-downloads'],
    'st-paused': ['media-playback-pause'],
    'st-queued': ['appointment-soon', 'alarm', 'clock', 'appointment-new'],
    'st-error': ['dialog-error'],
    'st-seeding': ['go-up', 'emblem-shared'],
    'ui-minimize': ['window-minimize'],
    'ui-maximize': ['window-maximize'],
    'ui-restore': ['window-restore'],
    'ui-close': ['window-close'],
    'ui-to-tray': ['go-bottom', 'go-down'],
}
IDS = list(NAMES)
TB = [i for i in IDS if i.startswith('tb-')]
FT = [i for i in IDS if i.startswith('ft-')]
ST = [i for i in IDS if i.startswith('st-')]
MISC = [i for i in IDS if i.startswith('misc-')]
TITLE = ['ui-minimize', 'ui-maximize', 'ui-restore', 'ui-close']
ALL = (16, 24, 32, 48)

SIZE_PART = re.compile(r'^(\d+)(?:x\1)?$')


class Theme:
    """The pictures of one installed theme by (name, size or 'scalable', extension)."""

    def __init__(self, *folders):
        self.files = {}
        for folder in folders:
            root = os.path.join(THEMES, folder)
            if not os.path.isdir(root):
                sys.exit(f'{root} is missing: install its package (scripts/setup.sh)')
            for base, _, names in sorted(os.walk(root)):
                parts = os.path.relpath(base, root).split(os.sep)
                size = next((int(m.group(1)) for p in parts if (m := SIZE_PART.match(p))), None)
                if size is None:
                    size = 'scalable' if ('scalable' in parts or 'symbolic' in parts) else None
                if size is None or any('@' in p for p in parts):
                    continue
                for name in names:
                    stem, ext = os.path.splitext(name)
                    if ext not in ('.png', '.svg') or stem.endswith('.symbolic'):
                        continue
                    self.files.setdefault((stem, size, ext), os.path.join(base, name))

    def find(self, names, sizes, ext, symbolic=False):
        for name in names:
            stem = name + '-symbolic' if symbolic else name
            for size in sizes:
                path = self.files.get((stem, size, ext))
                if path:
                    return path
        return None


def render(svg, size, out):
    subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), '-o', out, svg], check=True)


def scale(png, size, out):
    subprocess.run(['convert', png, '-strip', '-background', 'none', '-filter', 'Lanczos', '-resize', f'{size}x{size}',
                    '-gravity', 'center', '-extent', f'{size}x{size}', f'PNG32:{out}'], check=True)


class SetWriter:
    def __init__(self, name):
        self.name = name
        self.count = 0
        self.sources = []
        shutil.rmtree(os.path.join(OUT, name), ignore_errors=True)

    def note(self, size, file_name, how, source):
        where = os.path.relpath(source, THEMES) if source.startswith(THEMES) else os.path.relpath(source, ICONS)
        self.sources.append(f'{size}/{file_name}\t{how}\t{where}\n')

    def target(self, size, file_name):
        folder = os.path.join(OUT, self.name, str(size))
        os.makedirs(folder, exist_ok=True)
        self.count += 1
        return os.path.join(folder, file_name)

    def copy(self, source, size, file_name):
        shutil.copyfile(source, self.target(size, file_name))
        self.note(size, file_name, 'copied', source)

    def render(self, svg, size, file_name):
        render(svg, size, self.target(size, file_name))
        self.note(size, file_name, 'rendered', svg)

    def scale(self, png, size, file_name):
        scale(png, size, self.target(size, file_name))
        self.note(size, file_name, 'scaled', png)

    def write_sources(self):
        with open(os.path.join(OUT, self.name, 'SOURCES.tsv'), 'w') as f:
            f.write('# picture\thow\tfrom (under /usr/share/icons, or ui/icons)\n')
            f.writelines(sorted(self.sources))

    def png(self, themes, id_, sizes, symbolic=False):
        """Colour (or one-colour) PNGs: the theme's own size, else drawn from its SVG or a larger PNG."""
        file_name = id_ + ('-symbolic' if symbolic else '') + '.png'
        for size in sizes:
            done = False
            for theme in themes:
                exact = theme.find(NAMES[id_], [size], '.png', symbolic)
                if exact:
                    self.copy(exact, size, file_name)
                    done = True
                    break
                svg = theme.find(NAMES[id_], [size, 'scalable', 32, 22, 64, 48, 16], '.svg', symbolic)
                if svg:
                    self.render(svg, size, file_name)
                    done = True
                    break
                larger = theme.find(NAMES[id_], [s for s in (32, 48, 64, 128, 256) if s > size], '.png', symbolic)
                if larger:
                    self.scale(larger, size, file_name)
                    done = True
                    break
            if not done:
                sys.exit(f'{self.name}: no picture of {id_} at {size}')

    def svg(self, theme, id_, sizes, symbolic, source_sizes):
        file_name = id_ + ('-symbolic' if symbolic else '') + '.svg'
        path = theme.find(NAMES[id_], source_sizes, '.svg', symbolic) or theme.find(NAMES[id_], source_sizes, '.svg')
        if not path:
            sys.exit(f'{self.name}: no SVG of {id_}')
        for size in sizes:
            self.copy(path, size, file_name)


def metro():
    out = SetWriter('metro')
    for id_ in IDS:
        own = os.path.join(OWN, id_ + '-symbolic.svg')
        if id_ == 'ui-to-tray':
            for size in ALL:
                out.render(own, size, 'ui-to-tray-symbolic.png')
        else:
            for size in (16,) if id_ in ('tb-start-queue', 'ft-disk-image') else (16, 24):
                out.copy(own, size, id_ + '.svg')
    return out


def adwaita():
    theme = Theme('Adwaita')
    out = SetWriter('adwaita')
    symbolic = TB + ['cat-queues', 'cat-folder-open'] + MISC + ST + TITLE
    for id_ in symbolic:
        out.svg(theme, id_, (16, 24), True, ['scalable', 16])
    # The theme ships its colour pictures as PNGs only: 16 and 24 where others have an SVG at 24.
    colour = ['cat-all', 'cat-compressed', 'cat-documents', 'cat-music', 'cat-programs', 'cat-video',
              'cat-torrents', 'cat-unfinished', 'cat-finished', 'cat-folder'] + \
             [i for i in FT if i not in ('ft-pdf', 'ft-torrent', 'ft-disk-image')]
    for id_ in colour:
        out.png([theme], id_, (16, 24))
    for id_ in ('ft-pdf', 'ft-torrent'):
        out.png([theme], id_, ALL)
    out.svg(theme, 'ft-disk-image', (16,), True, ['scalable', 16])
    out.png([theme], 'ft-disk-image', (24,))
    for size in ALL:
        out.render(theme.find(NAMES['ui-to-tray'], ['scalable', 16], '.svg', True), size, 'ui-to-tray-symbolic.png')
    return out


def breeze():
    theme = Theme('breeze')
    out = SetWriter('breeze')
    symbolic = ['tb-add-url', 'tb-resume', 'tb-stop', 'tb-delete-completed', 'tb-options', 'tb-scheduler',
                'cat-all', 'cat-unfinished', 'cat-finished', 'cat-queues', 'cat-folder', 'cat-folder-open',
                'misc-emblem-ok', 'misc-up', 'misc-down'] + ST + TITLE
    for id_ in symbolic:
        out.svg(theme, id_, (16,), True, [16, 22])
        out.svg(theme, id_, (24,), True, [22, 24, 16])
    colour = ['tb-delete', 'cat-compressed', 'cat-documents', 'cat-music', 'cat-video', 'cat-torrents',
              'misc-remove'] + [i for i in FT if i not in ('ft-pdf', 'ft-executable', 'ft-disk-image')]
    for id_ in colour:
        out.svg(theme, id_, (16,), False, [16, 22])
        out.svg(theme, id_, (24,), False, [22, 24, 32, 16])
    for id_ in ('tb-add-torrent', 'tb-stop-all', 'tb-start-queue', 'tb-stop-queue'):
        out.svg(theme, id_, (24,), True, [22, 24, 16])
    for id_ in ('cat-programs', 'ft-executable', 'ft-disk-image'):
        out.svg(theme, id_, (16,), True, [16, 22])
        out.svg(theme, id_, (24,), False, [22, 24, 32])
    out.png([theme], 'ft-pdf', ALL)
    for size in ALL:
        out.render(theme.find(NAMES['ui-to-tray'], [16, 22], '.svg'), size, 'ui-to-tray-symbolic.png')
    return out


def colour_set(name, themes):
    out = SetWriter(name)
    for id_ in IDS:
        if id_ not in TITLE:
            out.png(themes, id_, ALL)
    return out


def main():
    for made in (metro(), adwaita(), breeze(), colour_set('luna', [Theme('Tango'), Theme('gnome')]),
                 colour_set('aero', [Theme('oxygen')]), colour_set('aqua', [Theme('elementary-xfce')])):
        made.write_sources()
        print(f'{made.name}: {made.count} entries')


if __name__ == '__main__':
    main()
