#!/usr/bin/env python3
"""Writes the SVG sources of the default skin's images into this directory.

Every icon shares one look: dark slate glyphs with a soft light emboss below
them (the top bar is light grey), blue, green, yellow and red accents for
meaning. render.sh turns the SVGs into the PNGs one directory up.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

SLATE = ('#5a6372', '#262b33')   # glyph gradient, top to bottom
BLUE = ('#5b9bf0', '#1f5bb8')
GREEN = ('#63c96d', '#23863a')
RED = ('#f0695a', '#b8281c')
YELLOW = ('#ffd54a', '#e79a00')
GREY = ('#b9bec6', '#868c96')


def gradient(gid, colours, y1=0, y2=24):
    return (f'<linearGradient id="{gid}" x1="0" y1="{y1}" x2="0" y2="{y2}" '
            f'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="{colours[0]}"/>'
            f'<stop offset="1" stop-color="{colours[1]}"/></linearGradient>')


def svg(width, height, body, defs=''):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{width}" height="{height}" viewBox="0 0 {width} {height}">\n'
            f'<defs>{defs}</defs>\n{body}\n</svg>\n')


def embossed(shape, colours=SLATE, size=24, outline='#1b1f25'):
    """A filled glyph with a light emboss one pixel below and a thin outline."""
    defs = gradient('face', colours, 2, size - 2) + f'<g id="shape">{shape}</g>'
    body = ('<use xlink:href="#shape" transform="translate(0,1)" fill="#ffffff" fill-opacity="0.75"/>\n'
            f'<use xlink:href="#shape" fill="url(#face)" stroke="{outline}" stroke-opacity="0.55" '
            'stroke-width="0.8" stroke-linejoin="round"/>')
    return svg(size, size, body, defs)


def stroked(paths, colours=SLATE, size=24, width=2.4, extra=''):
    """A line glyph (arrows and the like) with the same emboss."""
    defs = gradient('face', colours, 2, size - 2) + f'<g id="shape">{paths}</g>'
    body = (f'<use xlink:href="#shape" transform="translate(0,1)" fill="none" stroke="#ffffff" '
            f'stroke-opacity="0.75" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>\n'
            f'<use xlink:href="#shape" fill="none" stroke="url(#face)" stroke-width="{width}" '
            'stroke-linecap="round" stroke-linejoin="round"/>' + extra)
    return svg(size, size, body, defs)


icons = {}

# Player buttons (24 x 24).
icons['player_play'] = embossed('<path d="M8,4.5 L19.5,12 L8,19.5 Z"/>')
icons['player_pause'] = embossed('<rect x="6.5" y="5" width="4" height="14" rx="1"/>'
                                 '<rect x="13.5" y="5" width="4" height="14" rx="1"/>')
icons['player_stop'] = embossed('<rect x="6" y="6" width="12" height="12" rx="1.5"/>')
icons['player_next'] = embossed('<path d="M5,6 L13,12 L5,18 Z"/><path d="M11,6 L19,12 L11,18 Z"/>'
                                '<rect x="18.5" y="6" width="2.5" height="12" rx="0.8"/>')
icons['player_prev'] = embossed('<path d="M19,6 L11,12 L19,18 Z"/><path d="M13,6 L5,12 L13,18 Z"/>'
                                '<rect x="3" y="6" width="2.5" height="12" rx="0.8"/>')
icons['player_shuffle'] = stroked(
    '<path d="M4,7.5 C10,7.5 12,16.5 18,16.5"/><path d="M4,16.5 C10,16.5 12,7.5 18,7.5"/>'
    '<path d="M16,5 L19,7.5 L16,10"/><path d="M16,14 L19,16.5 L16,19"/>', width=2.2)
icons['player_repeat'] = stroked(
    '<path d="M6,14 L6,10.5 C6,8.5 7.5,7.5 9.5,7.5 L17.5,7.5"/><path d="M15,5 L18,7.5 L15,10"/>'
    '<path d="M18,10 L18,13.5 C18,15.5 16.5,16.5 14.5,16.5 L6.5,16.5"/><path d="M9,14 L6,16.5 L9,19"/>',
    width=2.2)

# Tools (24 x 24).
icons['tool_import'] = svg(24, 24,
    '<path d="M3.5,13.5 L3.5,19.5 L20.5,19.5 L20.5,13.5" fill="none" stroke="#ffffff" stroke-opacity="0.75" '
    'stroke-width="2.4" stroke-linejoin="round" stroke-linecap="round" transform="translate(0,1)"/>'
    '<path d="M3.5,13.5 L3.5,19.5 L20.5,19.5 L20.5,13.5" fill="none" stroke="url(#face)" stroke-width="2.4" '
    'stroke-linejoin="round" stroke-linecap="round"/>'
    '<path d="M9.5,3 L14.5,3 L14.5,9 L18,9 L12,15.5 L6,9 L9.5,9 Z" fill="url(#blue)" stroke="#163f80" '
    'stroke-width="0.8" stroke-linejoin="round"/>',
    gradient('face', SLATE, 2, 22) + gradient('blue', BLUE, 3, 16))


def gear():
    import math
    points = []
    teeth = 8
    for i in range(teeth * 4):
        angle = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        radius = 9.5 if (i % 4) in (1, 2) else 7.2
        points.append(f'{12 + radius * math.cos(angle):.2f},{12 + radius * math.sin(angle):.2f}')
    return ('<path fill-rule="evenodd" d="M' + ' L'.join(points) + ' Z '
            'M15,12 A3,3 0 1 0 9,12 A3,3 0 1 0 15,12 Z"/>')


icons['tool_options'] = embossed(gear())
corner = ('<path d="M4,9 L4,4 L9,4"/><path d="M15,4 L20,4 L20,9"/>'
          '<path d="M20,15 L20,20 L15,20"/><path d="M9,20 L4,20 L4,15"/>')
icons['tool_fullscreen'] = stroked(corner + '<path d="M4,4 L9,9"/><path d="M20,4 L15,9"/>'
                                   '<path d="M20,20 L15,15"/><path d="M4,20 L9,15"/>', width=2.2)
icons['tool_nofullscreen'] = stroked(
    '<path d="M4,9 L9,9 L9,4"/><path d="M15,4 L15,9 L20,9"/><path d="M20,15 L15,15 L15,20"/>'
    '<path d="M9,20 L9,15 L4,15"/><path d="M4,4 L9,9"/><path d="M20,4 L15,9"/><path d="M20,20 L15,15"/>'
    '<path d="M4,20 L9,15"/>', width=2.2)

# Locations (24 x 24).
icons['location_library'] = svg(24, 24,
    '<g transform="translate(0,1)" fill="#ffffff" fill-opacity="0.75">'
    '<rect x="3" y="4" width="4" height="16" rx="0.8"/><rect x="8" y="4" width="4" height="16" rx="0.8"/>'
    '<path d="M13.2,5.2 L16.8,4.2 L20.8,19 L17.2,20 Z"/></g>'
    '<rect x="3" y="4" width="4" height="16" rx="0.8" fill="url(#blue)" stroke="#163f80" stroke-width="0.7"/>'
    '<rect x="8" y="4" width="4" height="16" rx="0.8" fill="url(#face)" stroke="#1b1f25" stroke-width="0.7"/>'
    '<path d="M13.2,5.2 L16.8,4.2 L20.8,19 L17.2,20 Z" fill="url(#green)" stroke="#1a5e28" stroke-width="0.7"/>'
    '<rect x="3.8" y="7" width="2.4" height="1.2" fill="#ffffff" fill-opacity="0.8"/>'
    '<rect x="8.8" y="7" width="2.4" height="1.2" fill="#ffffff" fill-opacity="0.6"/>',
    gradient('face', SLATE, 4, 20) + gradient('blue', BLUE, 4, 20) + gradient('green', GREEN, 4, 20))
icons['location_cd'] = svg(24, 24,
    '<circle cx="12" cy="13" r="9.5" fill="#ffffff" fill-opacity="0.75"/>'
    '<circle cx="12" cy="12" r="9.5" fill="url(#disc)" stroke="#5c636e" stroke-width="0.8"/>'
    '<path d="M12,2.5 A9.5,9.5 0 0 1 21.5,12 L15,12 A3,3 0 0 0 12,9 Z" fill="#ffffff" fill-opacity="0.55"/>'
    '<path d="M12,21.5 A9.5,9.5 0 0 1 2.5,12 L9,12 A3,3 0 0 0 12,15 Z" fill="#8fc1ff" fill-opacity="0.5"/>'
    '<circle cx="12" cy="12" r="3" fill="#dfe3e8" stroke="#5c636e" stroke-width="0.8"/>'
    '<circle cx="12" cy="12" r="1.2" fill="#5c636e"/>',
    '<radialGradient id="disc" cx="9" cy="8" r="14" gradientUnits="userSpaceOnUse">'
    '<stop offset="0" stop-color="#f4f6f9"/><stop offset="1" stop-color="#a9b1bd"/></radialGradient>')
icons['location_ipod'] = svg(24, 24,
    '<rect x="6" y="3" width="12" height="19" rx="2.2" fill="#ffffff" fill-opacity="0.75"/>'
    '<rect x="6" y="2" width="12" height="19" rx="2.2" fill="url(#body)" stroke="#5c636e" stroke-width="0.8"/>'
    '<rect x="7.8" y="3.8" width="8.4" height="6.2" rx="0.8" fill="url(#screen)" stroke="#3a4250" stroke-width="0.5"/>'
    '<circle cx="12" cy="15.5" r="3.8" fill="#d3d8df" stroke="#8a919c" stroke-width="0.6"/>'
    '<circle cx="12" cy="15.5" r="1.3" fill="#f4f6f9" stroke="#8a919c" stroke-width="0.5"/>',
    '<linearGradient id="body" x1="0" y1="2" x2="0" y2="21" gradientUnits="userSpaceOnUse">'
    '<stop offset="0" stop-color="#fbfcfd"/><stop offset="1" stop-color="#c9ced6"/></linearGradient>'
    + gradient('screen', BLUE, 4, 10))
icons['location_all'] = svg(24, 24,
    '<g transform="translate(0,1)" fill="#ffffff" fill-opacity="0.75">'
    '<rect x="3" y="3" width="8" height="8" rx="1.2"/><rect x="13" y="3" width="8" height="8" rx="1.2"/>'
    '<rect x="3" y="13" width="8" height="8" rx="1.2"/><rect x="13" y="13" width="8" height="8" rx="1.2"/></g>'
    '<g stroke-width="0.8" stroke-linejoin="round">'
    '<rect x="3" y="3" width="8" height="8" rx="1.2" fill="url(#blue)" stroke="#163f80"/>'
    '<rect x="13" y="3" width="8" height="8" rx="1.2" fill="url(#green)" stroke="#1a5e28"/>'
    '<rect x="3" y="13" width="8" height="8" rx="1.2" fill="url(#yellow)" stroke="#9a6600"/>'
    '<rect x="13" y="13" width="8" height="8" rx="1.2" fill="url(#face)" stroke="#1b1f25"/></g>',
    gradient('face', SLATE, 13, 21) + gradient('blue', BLUE, 3, 11) + gradient('green', GREEN, 3, 11)
    + gradient('yellow', YELLOW, 13, 21))

# The top bar background (32 x 42, tiled across the bar).
icons['top_back'] = svg(32, 42,
    '<rect width="32" height="42" fill="url(#back)"/>'
    '<rect y="0" width="32" height="1" fill="#ffffff" fill-opacity="0.9"/>'
    '<rect y="40" width="32" height="1" fill="#9ea3ab"/><rect y="41" width="32" height="1" fill="#7d828a"/>',
    '<linearGradient id="back" x1="0" y1="0" x2="0" y2="42" gradientUnits="userSpaceOnUse">'
    '<stop offset="0" stop-color="#eceef1"/><stop offset="0.55" stop-color="#d9dce1"/>'
    '<stop offset="1" stop-color="#c3c7ce"/></linearGradient>')

# Song list star (12 x 12).
icons['music_star'] = svg(12, 12,
    '<path d="M6,0.8 L7.55,4.05 L11.1,4.45 L8.45,6.85 L9.2,10.4 L6,8.6 L2.8,10.4 L3.55,6.85 L0.9,4.45 '
    'L4.45,4.05 Z" fill="url(#star)" stroke="#9a6600" stroke-width="0.8" stroke-linejoin="round"/>',
    gradient('star', YELLOW, 1, 10))

# Playlist marks (10 x 10, the played mark 6 x 6).
icons['playlist_current'] = svg(10, 10,
    '<path d="M2,1 L9,5 L2,9 Z" fill="url(#g)" stroke="#1a5e28" stroke-width="0.8" stroke-linejoin="round"/>',
    gradient('g', GREEN, 1, 9))
icons['playlist_next'] = svg(10, 10,
    '<path d="M1.5,3.5 L5,3.5 L5,1 L9,5 L5,9 L5,6.5 L1.5,6.5 Z" fill="url(#b)" stroke="#163f80" '
    'stroke-width="0.8" stroke-linejoin="round"/>', gradient('b', BLUE, 1, 9))
icons['playlist_alert'] = svg(10, 10,
    '<circle cx="5" cy="5" r="4.4" fill="url(#r)" stroke="#8a1d14" stroke-width="0.8"/>'
    '<rect x="4.25" y="2" width="1.5" height="4" rx="0.6" fill="#ffffff"/>'
    '<circle cx="5" cy="7.6" r="0.85" fill="#ffffff"/>', gradient('r', RED, 1, 9))
icons['playlist_played'] = svg(6, 6,
    '<circle cx="3" cy="3" r="2.4" fill="url(#p)" stroke="#6b717b" stroke-width="0.7"/>',
    gradient('p', GREY, 0.5, 5.5))

# Drag image (32 x 32): a sheet of song rows with a note.
icons['dnd_icon'] = svg(32, 32,
    '<rect x="3.5" y="3.5" width="25" height="25" rx="3" fill="#ffffff" fill-opacity="0.85" stroke="#5c636e"/>'
    '<g fill="#a9b1bd"><rect x="14" y="8" width="11" height="2" rx="1"/><rect x="14" y="13" width="11" height="2" rx="1"/>'
    '<rect x="7" y="18" width="18" height="2" rx="1"/><rect x="7" y="23" width="13" height="2" rx="1"/></g>'
    '<path d="M9.5,6.5 L12.5,5.5 L12.5,13 A2,2 0 1 1 11,11.1 L11,8.2 L9.5,8.7 Z" fill="url(#b)" '
    'stroke="#163f80" stroke-width="0.6" stroke-linejoin="round"/>',
    gradient('b', BLUE, 5, 15))

# Status window (14 x 14 logos, 10 x 10 abort).
icons['status_logo_copy'] = svg(14, 14,
    '<rect x="1" y="1" width="8" height="9.5" rx="1" fill="#f4f6f9" stroke="#5c636e" stroke-width="0.9"/>'
    '<rect x="5" y="3.5" width="8" height="9.5" rx="1" fill="url(#b)" stroke="#163f80" stroke-width="0.9"/>'
    '<g fill="#ffffff" fill-opacity="0.8"><rect x="6.7" y="6" width="4.6" height="1"/>'
    '<rect x="6.7" y="8.2" width="4.6" height="1"/><rect x="6.7" y="10.4" width="3" height="1"/></g>',
    gradient('b', BLUE, 3, 13))
icons['status_logo_write'] = svg(14, 14,
    '<circle cx="7" cy="7" r="6" fill="url(#disc)" stroke="#5c636e" stroke-width="0.8"/>'
    '<circle cx="7" cy="7" r="1.8" fill="#dfe3e8" stroke="#5c636e" stroke-width="0.6"/>'
    '<path d="M8.2,12.8 L12.8,3.6 L13.8,4.1 L9.2,13.3 Z" fill="url(#r)" stroke="#8a1d14" stroke-width="0.5"/>',
    '<radialGradient id="disc" cx="5" cy="4" r="9" gradientUnits="userSpaceOnUse">'
    '<stop offset="0" stop-color="#f4f6f9"/><stop offset="1" stop-color="#a9b1bd"/></radialGradient>'
    + gradient('r', RED, 3, 13))
icons['status_button_abort'] = svg(10, 10,
    '<circle cx="5" cy="5" r="4.5" fill="url(#r)" stroke="#8a1d14" stroke-width="0.8"/>'
    '<path d="M3.2,3.2 L6.8,6.8 M6.8,3.2 L3.2,6.8" stroke="#ffffff" stroke-width="1.4" stroke-linecap="round"/>',
    gradient('r', RED, 0.5, 9.5))

# Resize grip (14 x 14): three ridges towards the bottom-right corner.
icons['win_resize'] = svg(14, 14,
    '<g stroke-linecap="round" stroke-width="1.4">'
    '<path d="M13,4 L4,13" stroke="#ffffff"/><path d="M12,4 L4,12" stroke="#5f646c"/>'
    '<path d="M13,8 L8,13" stroke="#ffffff"/><path d="M12,8 L8,12" stroke="#5f646c"/>'
    '<path d="M13,12 L12,13" stroke="#ffffff"/><path d="M12,12 L12,12" stroke="#5f646c"/></g>')

# Warning sign (32 x 32).
icons['warning_32'] = svg(32, 32,
    '<path d="M16,3.5 L29.5,27.5 L2.5,27.5 Z" transform="translate(0,1)" fill="#000000" fill-opacity="0.18" '
    'stroke="#000000" stroke-opacity="0.18" stroke-width="2.4" stroke-linejoin="round"/>'
    '<path d="M16,3.5 L29.5,27.5 L2.5,27.5 Z" fill="url(#y)" stroke="#9a6600" stroke-width="2" '
    'stroke-linejoin="round"/>'
    '<path d="M14.6,11 L17.4,11 L16.8,20.5 L15.2,20.5 Z" fill="#262b33"/>'
    '<circle cx="16" cy="23.7" r="1.6" fill="#262b33"/>', gradient('y', YELLOW, 4, 28))

# Product logo for the About box (175 x 100).
icons['cantobox'] = svg(175, 100,
    '<rect width="175" height="100" fill="url(#sky)"/>'
    '<g transform="translate(18,18)">'
    '<rect x="0" y="2" width="44" height="44" rx="9" fill="#000000" fill-opacity="0.18"/>'
    '<rect x="0" y="0" width="44" height="44" rx="9" fill="url(#box)" stroke="#163f80" stroke-width="1.2"/>'
    '<path d="M17,10 L33,6 L33,29 A5,4.3 0 1 1 29.5,25 L29.5,13.5 L20.5,15.8 L20.5,33 A5,4.3 0 1 1 17,29 Z" '
    'fill="#ffffff" stroke="#163f80" stroke-width="0.8" stroke-linejoin="round"/></g>'
    '<text x="70" y="44" font-family="Liberation Sans, DejaVu Sans, sans-serif" font-weight="bold" '
    'font-size="20" fill="#262b33">Cantobox</text>'
    '<text x="71" y="61" font-family="Liberation Sans, DejaVu Sans, sans-serif" font-size="11" '
    'fill="#4a5260">music library</text>'
    '<rect x="0" y="98" width="175" height="2" fill="#9ea3ab"/>',
    '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="100" gradientUnits="userSpaceOnUse">'
    '<stop offset="0" stop-color="#f4f6f9"/><stop offset="1" stop-color="#d9dce1"/></linearGradient>'
    + gradient('box', BLUE, 0, 44))

if __name__ == '__main__':
    for name, text in sorted(icons.items()):
        with open(os.path.join(HERE, name + '.svg'), 'w') as out:
            out.write(text)
    print(len(icons), 'sources written')
